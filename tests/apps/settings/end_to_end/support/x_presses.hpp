#pragma once

// Presses and keys sent straight through the XTest extension of the test's X server, from this
// process: the sweep makes hundreds of presses, and starting xdotool for each cost half a second.
// Places are in the window's own units, as the accessibility tree gives them.

#include <string>
#include <vector>

struct _XDisplay;

namespace settings::testing {

class XPresses {
  public:
    // `display` is ":N"; `title` names the window.
    XPresses(const std::string& display, const std::string& title);
    ~XPresses();
    XPresses(const XPresses&) = delete;
    XPresses& operator=(const XPresses&) = delete;

    // Whether the server was reached and the window found.
    bool ready() const { return display_ != nullptr && window_ != 0; }
    // A press and release of the primary button at (x, y) of the window.
    bool click_at(double x, double y);
    // One notch of the wheel at (x, y) of the window, towards the page's foot or its top.
    bool wheel_at(double x, double y, bool down);
    // Keys by their X names ("Down", "Return"), pressed and released one after the other.
    bool keys(const std::vector<std::string>& names);

  private:
    bool button_at(double x, double y, unsigned int button);

    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
};

}  // namespace settings::testing
