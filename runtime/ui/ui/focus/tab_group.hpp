#pragma once

#include "toolkit/widget.hpp"

namespace mirn::ui::focus {

// Focusable widgets that Tab treats as one stop (a list's rows, among which the arrow keys
// move) say so through the widget that holds them, by implementing this beside
// mirn::toolkit::Widget: Tab enters the group at its entry and leaves it from whichever member
// has the keyboard.
class TabGroup {
  public:
    virtual ~TabGroup() = default;

    // The member Tab enters at (a list's selected row, else its first); null when none.
    virtual mirn::toolkit::Widget* tab_entry() = 0;

  protected:
    TabGroup() = default;
    TabGroup(const TabGroup&) = default;
    TabGroup& operator=(const TabGroup&) = default;
};

}  // namespace mirn::ui::focus
