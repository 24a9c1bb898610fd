#pragma once

#include <memory>
#include <string>

#include "support/running_app.hpp"

namespace settings::testing {

// The title of the program's window on an X server.
inline constexpr const char* kWindowTitle = "io.mirn.settings";

// The accessible id of the sidebar row that opens `section` ("bluetooth").
inline std::string section_row(const std::string& section) {
    return "action:settings.section:" + section + "/open";
}

// An X server of the test's own: Xvfb on a display number it picks itself, with a 1280 × 800
// screen and no window manager. Stopped when dropped. `display()` (":N") is empty when it could
// not start.
class Xvfb {
  public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }
    // Ends the server, as a display that goes away under its clients.
    void stop() { server_.reset(); }
    // Runs xdotool against this display with the arguments given ("key", "Tab"); false when it
    // failed.
    bool xdotool(const std::vector<std::string>& args) const;
    // Gives the keyboard to the window titled `title`, as a window manager would on a click.
    bool focus_window(const std::string& title) const;

  private:
    std::unique_ptr<Child> server_;
    std::string display_;
};

}  // namespace settings::testing
