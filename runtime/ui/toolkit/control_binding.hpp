#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "toolkit/accessibility.hpp"
#include "toolkit/geometry.hpp"

namespace mirn::toolkit {

// A control that automation reaches by its id text.
struct TextTarget {
    std::string control_id;
    friend bool operator==(const TextTarget&, const TextTarget&) = default;
};

// A control without an id, reached only where it is on screen.
struct BoundsTarget {
    Rect bounds;
    friend bool operator==(const BoundsTarget&, const BoundsTarget&) = default;
};

using BindingTarget = std::variant<TextTarget, BoundsTarget>;

// One action that automation can perform on a control.
struct ControlActionBinding {
    std::string id;  // control and action, "<control>#<action name>"
    WidgetAction action = WidgetAction::Click;
    BindingTarget target;

    bool targets_text() const { return std::holds_alternative<TextTarget>(target); }
    friend bool operator==(const ControlActionBinding&, const ControlActionBinding&) = default;
};

// One binding per action of the node, in the node's order: by the node's id when it has a
// non-empty one, else by its bounds (then the binding's control part is the node's label).
// No node, no bindings.
std::vector<ControlActionBinding> semantic_action_bindings(
    const std::optional<AccessibilityNode>& node);

}  // namespace mirn::toolkit

namespace mirn::toolkit {

// Tells controls whether the action they are bound to can be invoked now.
class ActionAvailability {
  public:
    virtual ~ActionAvailability() = default;

    virtual bool is_available(std::string_view resource, std::string_view action) const = 0;
};

}  // namespace mirn::toolkit
