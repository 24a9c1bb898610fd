#pragma once

#include "toolkit/widget.hpp"

namespace mirn::ui::focus {

// A root that may ask for the keyboard to move (a page opened from the keyboard hands it to its
// first control) says so by implementing this beside mirn::toolkit::Widget; the loop asks it
// after each layout.
class FocusRequester {
  public:
    virtual ~FocusRequester() = default;

    // The widget that should take the keyboard now; taking it clears the request. Null when
    // nothing is asked (yet).
    virtual mirn::toolkit::Widget* take_focus_request() = 0;
    // Asked only when nothing holds the keyboard after a layout, or only the stand-in the loop
    // gave it to when the control that held it went with the page it was on: the widget to give
    // it to, if any.
    virtual mirn::toolkit::Widget* take_focus_fallback() { return nullptr; }

  protected:
    FocusRequester() = default;
    FocusRequester(const FocusRequester&) = default;
    FocusRequester& operator=(const FocusRequester&) = default;
};

}  // namespace mirn::ui::focus
