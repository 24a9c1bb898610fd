/*
 * Drives the program's window by running xdotool through env with DISPLAY set to this server, each
 * run capped at 1 MiB of output and 20 s. `ready` must come first: it clears the cached window id,
 * finds the window by its exact title and gives it the keyboard, and later presses and wheel
 * notches aim at that id. `reach` reads the accessibility tree again and again, turning the wheel
 * until the node's bounds lie between kWindowTop and kWindowBottom. `centre_of` and `click` press
 * at the middle of those bounds.
 */
#include "support/x_hands.hpp"

#include <chrono>
#include <cmath>
#include <thread>

#include "bounded_command/run.hpp"
#include "support/host_calls.hpp"
#include "support/xvfb.hpp"
#include "ui/focus/second_press.hpp"

namespace settings::testing {

void pause_to_look() {
    // The extra 150 ms puts the next press clearly past the interval rather than on its edge.
    std::this_thread::sleep_for(mirn::ui::focus::SecondPress::kInterval +
                                std::chrono::milliseconds(150));
}

namespace {

using nlohmann::json;

// The window's height as the program lays it out, less a margin for the edge.
constexpr double kWindowBottom = 760.0;
// A node whose top lies above this counts as out of view, so `reach` scrolls up to it.
constexpr double kWindowTop = 40.0;

// Rounds to the nearest whole pixel for xdotool's arguments, halves away from zero: 899.5 gives
// "900".
std::string whole(double value) { return std::to_string(static_cast<long>(std::lround(value))); }

}  // namespace

XHands::XHands(std::string display, RunningApp& app) : display_(std::move(display)), app_(app) {}

bool XHands::xdotool(const std::vector<std::string>& args) {
    // Setting DISPLAY through env reaches only xdotool and leaves this process's environment as it
    // is.
    std::vector<std::string> argv{"DISPLAY=" + display_, "/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto ran = mirn::bounded_command::run("/usr/bin/env", argv, 1u << 20, std::chrono::seconds(20));
    if (!ran || ran->exit_status != 0) return false;
    // The first run that succeeds while no id is cached supplies it; after `ready` that is the
    // search.
    if (window_.empty()) {
        const std::string& out = ran->standard_output;
        // Keeps only the first window the search printed; with no newline, find gives npos and the
        // whole output is kept.
        window_ = out.substr(0, out.find('\n'));
    }
    return true;
}

bool XHands::ready() {
    // Cleared so that the search's output, not an older id, is what gets cached.
    window_.clear();
    // The title is anchored at both ends so only an exact match counts; --sync waits until such a
    // window shows.
    if (!xdotool({"search", "--sync", "--onlyvisible", "--name",
                  std::string("^") + kWindowTitle + "$"}) ||
        window_.empty()) {
        return false;
    }
    return xdotool({"windowfocus", "--sync", window_});
}

std::optional<json> XHands::reach(const std::string& id) {
    // At most 60 turns with a 150 ms pause each, so a little over 9 s before giving up.
    for (int turn = 0; turn < 60; ++turn) {
        const json node = node_with_id(accessibility(app_), id);
        if (node.is_object()) {
            const json& b = node["bounds"];
            const double top = b[1].get<double>();
            const double bottom = b[3].get<double>();
            // Bounds are [left, top, right, bottom]: a top of 30 is above 40 and scrolls up, a
            // bottom of 800 is below 760 and scrolls down.
            if (top >= kWindowTop && bottom <= kWindowBottom) return node;
            // The wheel over the page's column, away from the sidebar.
            if (!wheel(900.0, 400.0, bottom > kWindowBottom)) return std::nullopt;
        }
        // Also waits here while the node has not shown yet, so a page still being built is read
        // again.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    return std::nullopt;
}

bool XHands::wheel(double x, double y, bool down) {
    return xdotool({"mousemove", "--window", window_, whole(x), whole(y), "click",
                    down ? "5" : "4"});
}

bool XHands::click_at(double x, double y) {
    return xdotool({"mousemove", "--window", window_, whole(x), whole(y), "click", "1"});
}

std::optional<XHands::Point> XHands::centre_of(const std::string& id) {
    const std::optional<json> node = reach(id);
    if (!node) return std::nullopt;
    const json& b = (*node)["bounds"];
    // Bounds [100, 200, 300, 240] give the point (200, 220).
    return Point{(b[0].get<double>() + b[2].get<double>()) / 2.0,
                 (b[1].get<double>() + b[3].get<double>()) / 2.0};
}

bool XHands::click(const std::string& id) {
    const std::optional<Point> at = centre_of(id);
    return at && click_at(at->x, at->y);
}

bool XHands::keys(const std::vector<std::string>& names) {
    // 80 ms between keys so the program reads each one in its own turn.
    std::vector<std::string> args{"key", "--delay", "80"};
    args.insert(args.end(), names.begin(), names.end());
    return xdotool(args);
}

bool XHands::type(const std::string& text) {
    // 60 ms between typed characters.
    return xdotool({"type", "--delay", "60", text});
}

}  // namespace settings::testing
