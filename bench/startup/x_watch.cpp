#include "x_watch.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

#include "support/running_app.hpp"

namespace startup_bench {

XServer::XServer() {
    // A display number of its own, away from the low ones that desktops and other test runs
    // take; the server reports it on standard output once it accepts clients, or exits when
    // the number is taken.
    const int first = 200 + static_cast<int>(::getpid() % 500);
    for (int number = first; number < first + 20 && display_.empty(); ++number) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        server_ = std::make_unique<settings::testing::Child>(
            std::vector<std::string>{"/usr/bin/Xvfb", ":" + std::to_string(number), "-displayfd",
                                     "1", "-nolisten", "tcp", "-screen", "0", "1920x1080x24"},
            std::vector<std::string>{"PATH=/usr/bin:/bin"}, fds[1]);
        ::close(fds[1]);
        std::string reported;
        char c = 0;
        while (server_->started() && ::read(fds[0], &c, 1) == 1 && c != '\n') reported += c;
        ::close(fds[0]);
        if (!reported.empty()) display_ = ":" + reported;
    }
}

XServer::~XServer() = default;

WindowWatch::WindowWatch(const std::string& display) {
    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) {
        error_ = "cannot open the display " + display;
        return;
    }
    int damage_error = 0;
    if (!XDamageQueryExtension(display_, &damage_event_, &damage_error)) {
        error_ = "the X server has no damage extension";
        return;
    }
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
}

WindowWatch::~WindowWatch() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

bool WindowWatch::next_event(Clock::time_point deadline, XEvent& event) {
    while (XPending(display_) == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
    XNextEvent(display_, &event);
    return true;
}

std::optional<WindowWatch::Start> WindowWatch::wait_for_window(int min_side,
                                                               Clock::time_point deadline) {
    forget();
    std::optional<Start> start;
    XEvent event;
    while (next_event(deadline, event)) {
        const auto now = Clock::now();
        if (event.type == CreateNotify && window_ == 0 && event.xcreatewindow.width >= min_side &&
            event.xcreatewindow.height >= min_side && !event.xcreatewindow.override_redirect) {
            // Watched from its creation, so that no drawing can come before the watch.
            window_ = event.xcreatewindow.window;
            damage_ = XDamageCreate(display_, window_, XDamageReportRawRectangles);
            XFlush(display_);
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
            // A program may replace its first window (to give it another visual); the next
            // one counts.
            window_ = 0;
            damage_ = 0;
            start.reset();
        } else if (event.type == MapNotify && window_ != 0 && event.xmap.window == window_) {
            start = Start{now, {}};
        } else if (event.type == damage_event_ + XDamageNotify && start &&
                   reinterpret_cast<XDamageNotifyEvent&>(event).drawable == window_) {
            start->drawn = now;
            return start;
        }
    }
    return std::nullopt;
}

std::optional<Clock::time_point> WindowWatch::wait_for_drawing(Clock::time_point deadline) {
    XEvent event;
    while (next_event(deadline, event)) {
        if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
            window_ = 0;
            damage_ = 0;
        } else if (event.type == CreateNotify && window_ == 0 &&
                   !event.xcreatewindow.override_redirect) {
            // The program replaced its window: its successor is the one drawn into.
            window_ = event.xcreatewindow.window;
            damage_ = XDamageCreate(display_, window_, XDamageReportRawRectangles);
            XFlush(display_);
        } else if (event.type == damage_event_ + XDamageNotify && window_ != 0 &&
                   reinterpret_cast<XDamageNotifyEvent&>(event).drawable == window_) {
            return Clock::now();
        }
    }
    return std::nullopt;
}

void WindowWatch::discard_events() { XSync(display_, True); }

void WindowWatch::forget() {
    // The damage object went with its window when the program ended.
    window_ = 0;
    damage_ = 0;
    discard_events();
}

}  // namespace startup_bench
