#pragma once

// A person's hands on the program's window in an X server of the test's own: pointer presses,
// the wheel and keys sent through the server's XTest extension (xdotool), at the rectangles the
// window's accessibility tree reports for its controls.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/running_app.hpp"

namespace settings::testing {

// Waits as a person who takes in what a press brought before pressing again: past the window's
// double-click interval, within which a second press that would reach another control than the
// first (the keyboard handed on to a way back, a list moved under the pointer) is dropped.
void pause_to_look();

class XHands {
  public:
    // `display` is ":N"; the window is found by its title once it shows.
    XHands(std::string display, RunningApp& app);

    // Whether the window was found and given the keyboard, as a window manager would.
    bool ready();
    // The node of the window's tree with this id once it shows, scrolled into the window with
    // the wheel when it lies below or above it; none when it never shows there.
    std::optional<nlohmann::json> reach(const std::string& id);
    struct Point {
        double x = 0;
        double y = 0;
    };
    // The centre of the node with this id once reached, where `click` presses it: a place to
    // press again once the page has changed under it; none when it never shows.
    std::optional<Point> centre_of(const std::string& id);
    // A press and release of the primary button at the centre of the node with this id, once
    // reached.
    bool click(const std::string& id);
    bool click_at(double x, double y);
    // One notch of the wheel over the page's column, towards its foot or its top.
    bool scroll(bool down) { return wheel(900.0, 400.0, down); }
    // Keys by xdotool's names ("Return", "End"), one after the other.
    bool keys(const std::vector<std::string>& names);
    // Text typed key by key.
    bool type(const std::string& text);

  private:
    bool xdotool(const std::vector<std::string>& args);
    bool wheel(double x, double y, bool down);

    std::string display_;
    RunningApp& app_;
    std::string window_;
};

}  // namespace settings::testing
