#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/geometry.hpp"

namespace mirn::ui::accessibility {

// The choices a widget offers (a dropdown's options) and which is chosen.
struct OfferedOptions {
    std::vector<std::string> labels;
    // The chosen option, or the one the keyboard is on while the list is open; none when the
    // chosen text is none of the options.
    std::optional<std::size_t> current;
    // Where the list shows; empty while it is closed.
    mirn::toolkit::Rect bounds;
    bool open = false;
    // A list longer than its box scrolls: each row is this tall, and the option shown in the
    // top row is `first_shown`. Zero: the rows share the box.
    double row_height = 0.0;
    std::size_t first_shown = 0;
    // What the closed box shows: the chosen option, else its prompt, which may be a state none
    // of the options names (a display's position shown as "Automatic").
    std::string shown{};
};

// A widget that offers a set of choices lists them by implementing this beside
// mirn::toolkit::Widget; the tree puts them below the widget's own node as a list of options,
// the current one selected, showing only while the list is open.
class OffersOptions {
  public:
    virtual ~OffersOptions() = default;

    virtual OfferedOptions offered_options() const = 0;

  protected:
    OffersOptions() = default;
    OffersOptions(const OffersOptions&) = default;
    OffersOptions& operator=(const OffersOptions&) = default;
};

}  // namespace mirn::ui::accessibility
