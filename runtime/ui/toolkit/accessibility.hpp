#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/geometry.hpp"

namespace mirn::toolkit {

enum class Role : std::uint8_t {
    Generic,
    Window,
    Group,
    Heading,
    Text,
    Image,
    Button,
    Toggle,
    Slider,
    TextInput,
    ComboBox,
    ProgressBar,
    List,
    ListItem,
    ScrollArea,
};

// What assistive technology and automation can ask a widget to do.
enum class WidgetAction : std::uint8_t {
    Click,
    Focus,
    SetValue,
    Increment,
    Decrement,
    Expand,
    Collapse,
    ScrollIntoView,
};

// "click", "focus", "set-value", "increment", "decrement", "expand", "collapse",
// "scroll-into-view".
std::string_view action_name(WidgetAction action);

struct NumericRange {
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 0.0;
    friend bool operator==(const NumericRange&, const NumericRange&) = default;
};

// One node of the accessibility tree, describing one widget.
struct AccessibilityNode {
    Role role = Role::Generic;
    std::string label;
    std::optional<std::string> id;
    std::optional<std::string> value;
    std::optional<std::string> description;
    Rect bounds;
    bool focusable = false;
    bool focused = false;
    bool enabled = true;
    std::optional<bool> checked;
    std::optional<NumericRange> range;
    std::vector<WidgetAction> actions;

    friend bool operator==(const AccessibilityNode&, const AccessibilityNode&) = default;
};

}  // namespace mirn::toolkit
