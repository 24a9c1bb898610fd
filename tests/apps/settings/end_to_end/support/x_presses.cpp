/*
 * Sends pointer presses, wheel notches and keys through XTest over this process's own Xlib
 * connection. The constructor opens the display and polls the root's children for the titled
 * window. Every call first checks `ready`, then maps points given in the window's own units to the
 * root before faking events. Each call ends in XSync, so the server has the events when it
 * returns.
 */
#include "support/x_presses.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace settings::testing {
namespace {

// The top-level window titled `title` among the root's children, or 0.
::Window find_window(Display* display, const std::string& title) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree returns 0 on failure, and then no window is reported.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    ::Window found = 0;
    // Stops at the first child whose name matches exactly; later windows with the same title are
    // ignored.
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (title == name) found = children[i];
            // Each fetched name is freed, matched or not.
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

XPresses::XPresses(const std::string& display, const std::string& title) {
    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) return;
    // Up to 100 tries 50 ms apart, about 5 s, for the window to show; if it never does, `ready`
    // stays false.
    for (int attempt = 0; attempt < 100 && window_ == 0; ++attempt) {
        window_ = find_window(display_, title);
        if (window_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

XPresses::~XPresses() {
    // Only closes a connection that was opened.
    if (display_ != nullptr) XCloseDisplay(display_);
}

bool XPresses::button_at(double x, double y, unsigned int button) {
    if (!ready()) return false;
    int root_x = 0;
    int root_y = 0;
    ::Window child = 0;
    // Turns window-relative units into root coordinates, rounded to whole pixels: 12.6 becomes 13.
    if (XTranslateCoordinates(display_, window_, DefaultRootWindow(display_),
                              static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                              &root_x, &root_y, &child) == 0) {
        return false;
    }
    // The pointer moves first so the press lands at that point.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, CurrentTime);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    // The release is delayed 20 ms after the press so it is seen as a separate event.
    XTestFakeButtonEvent(display_, button, False, 20);
    // Waits until the server has handled the queued events before reporting success.
    XSync(display_, False);
    return true;
}

bool XPresses::click_at(double x, double y) { return button_at(x, y, 1); }

// X's buttons 4 and 5 are the wheel's notches up and down.
bool XPresses::wheel_at(double x, double y, bool down) { return button_at(x, y, down ? 5 : 4); }

bool XPresses::keys(const std::vector<std::string>& names) {
    if (!ready()) return false;
    for (const std::string& name : names) {
        const KeySym sym = XStringToKeysym(name.c_str());
        // An unknown name gives NoSymbol, and a key the keymap lacks gives code 0; either stops
        // the list with false, after the earlier keys were already queued.
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
        if (code == 0) return false;
        // A moment between keys, as fingers leave: the program reads each in its own turn.
        XTestFakeKeyEvent(display_, code, True, 30);
        // Each key is released before the next is pressed, so keys never overlap.
        XTestFakeKeyEvent(display_, code, False, 30);
    }
    XSync(display_, False);
    return true;
}

}  // namespace settings::testing
