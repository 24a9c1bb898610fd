#include "support/press_sweep.hpp"

#include <cctype>
#include <cmath>
#include <iostream>
#include <map>
#include <thread>

#include "support/host_calls.hpp"
#include "support/xvfb.hpp"

namespace settings::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr double kWindowWidth = 1280.0;
constexpr double kWindowHeight = 800.0;
// A list offers this many of its choices to the sweep, the ones after its current one: a time
// zone list's hundreds would cost minutes and show nothing its first two do not.
constexpr int kChoicesPerList = 2;
constexpr double kSamePlace = 0.5;
// How many controls alike a page gets pressed: the first and the second of a list's items.
constexpr int kSameKind = 2;

bool pressable(const json& node) {
    const std::string role = node.value("role", "");
    return (role == "button" || role == "toggle" || role == "combo_box") &&
           node["id"].is_string() && node["states"].value("enabled", false);
}

// The sidebar and the search field are the shell's: the sweep presses the page's controls.
bool on_page(const std::string& id) {
    return !id.starts_with("action:settings.section:") && id != "settings.search";
}

bool is_text(const json& node) {
    const std::string role = node.value("role", "");
    return (role == "text" || role == "heading") && !node.value("label", "").empty();
}

std::string where(const json& node) { return node["bounds"].dump(); }

bool inside_window(const json& node) {
    const json& b = node["bounds"];
    return b[0].get<double>() >= 0.0 && b[1].get<double>() >= 0.0 &&
           b[2].get<double>() <= kWindowWidth && b[3].get<double>() <= kWindowHeight;
}

// The labels of the window's texts, each with how often it shows.
std::map<std::string, int> texts_of(const json& tree) {
    std::map<std::string, int> texts;
    each_node(tree, [&](const json& node) {
        if (is_text(node)) ++texts[node["label"].get<std::string>()];
    });
    return texts;
}

bool anything_focused(const json& tree) {
    return find_node(tree, [](const json& node) { return node["states"].value("focused", false); })
        .has_value();
}

bool page_shows(const json& tree, const std::string& title) {
    return find_node(tree,
                     [&](const json& node) {
                         return node["role"] == "heading" && node.value("level", 0) == 1 &&
                                node["label"] == title;
                     })
        .has_value();
}

// Whether the control's top and bottom lie between the window's edges, where XHands presses.
bool in_view(const json& node) {
    return node.is_object() && node["bounds"][1].get<double>() >= 40.0 &&
           node["bounds"][3].get<double>() <= 760.0;
}

bool lies_on(const json& node, double x, double y) {
    const json& b = node["bounds"];
    return x >= b[0].get<double>() && x <= b[2].get<double>() && y >= b[1].get<double>() &&
           y <= b[3].get<double>();
}

// Whether the pressed control, in the window after the press, says something new itself.
bool changed_in_view(const json& before, const json& after) {
    if (!after.is_object() || !inside_window(after)) return false;
    for (const char* key : {"label", "value", "description"}) {
        if (before.value(key, json()) != after.value(key, json())) return true;
    }
    return before["states"]["checked"] != after["states"]["checked"];
}

// Whether the press opened a form: a field the page did not show before (one typed into, or a
// list to choose from) now holds the keyboard, wholly in the window, where the person goes on.
// The page decides where its form stands; the press's answer is the form in view with the
// keyboard in it.
bool opened_form(const json& before_tree, const json& after_tree) {
    return find_node(after_tree, [&](const json& node) {
               const std::string role = node.value("role", "");
               if ((role != "text_input" && role != "combo_box") ||
                   !node["states"].value("focused", false) || !inside_window(node)) {
                   return false;
               }
               return !node["id"].is_string() ||
                      !node_with_id(before_tree, node["id"].get<std::string>()).is_object();
           })
        .has_value();
}

// Controls alike on one page: the same role and label, such as each device's "Details".
std::string kind_of(const json& node) {
    return node["role"].get<std::string>() + " " + node.value("label", "");
}

// The next control of the page to press: the first in the tree's order not pressed yet.
std::optional<json> next_control(const json& tree, const std::set<std::string>& pressed) {
    return find_node(tree, [&](const json& node) {
        if (!pressable(node)) return false;
        const std::string id = node["id"].get<std::string>();
        return on_page(id) && !pressed.contains(id);
    });
}

std::string frame_name(const std::string& id) {
    std::string name;
    for (const char c : id) name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '-';
    return name;
}

}  // namespace

PressSweep::PressSweep(RunningApp& app, const std::string& display,
                       std::chrono::milliseconds settle_at_least)
    : app_(app), presses_at_(display, kWindowTitle), settle_at_least_(settle_at_least) {}

json PressSweep::settled_tree() {
    std::this_thread::sleep_for(settle_at_least_);
    json last = accessibility(app_);
    int unchanged = 0;
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    // Unchanged over a few turns of the program's loop: an answer that comes from a worker shows
    // a moment after the press, and what stands between is no place to judge it.
    while (unchanged < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(60ms);
        json now = accessibility(app_);
        unchanged = now == last ? unchanged + 1 : 0;
        last = std::move(now);
    }
    return last;
}

bool PressSweep::open(const SweepPage& page) {
    const json opened =
        finished(app_, invoke(app_, "settings.section:" + page.section, "open", "{}"));
    return opened["state"] == "completed" && settled_page(app_, page.title).has_value();
}

bool PressSweep::held_within(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (anything_focused(accessibility(app_))) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

json PressSweep::press(const SweepPage& page, const std::string& condition, const json& control,
                       json tree, std::vector<SweepFinding>& findings) {
    const std::string id = control["id"].get<std::string>();
    const std::size_t earlier_findings = findings.size();
    const auto found = [&](const char* check, const std::string& detail) {
        findings.push_back({page.section, id, check, condition + ": " + detail});
    };
    json before = node_with_id(tree, id);
    if (!in_view(before)) {
        // The wheel over the page's column brings it in, as a person scrolls to it.
        for (int notch = 0; notch < 80 && before.is_object() && !in_view(before); ++notch) {
            presses_at_.wheel_at(900.0, 400.0, before["bounds"][3].get<double>() > 760.0);
            std::this_thread::sleep_for(30ms);
            before = node_with_id(accessibility(app_), id);
        }
        tree = settled_tree();
        before = node_with_id(tree, id);
        if (!in_view(before) || !before["states"].value("enabled", false)) return tree;
    }
    const json& b = before["bounds"];
    const double x = (b[0].get<double>() + b[2].get<double>()) / 2.0;
    const double y = (b[1].get<double>() + b[3].get<double>()) / 2.0;

    ++presses_;
    std::cout << "press " << page.section << " " << id << " (" << condition << ")\n";
    if (!presses_at_.click_at(x, y)) return tree;
    if (before["role"] == "combo_box") presses_at_.keys({"Down", "Return"});
    const json after_tree = settled_tree();

    if (const json after = node_with_id(after_tree, id); after.is_object()) {
        const json& a = after["bounds"];
        // Its place: its top edge, and the point pressed still on it (a label that grows moves
        // an edge of the button, not the button).
        const bool stays =
            std::abs(a[1].get<double>() - b[1].get<double>()) <= kSamePlace && lies_on(after, x, y);
        // A question's way back takes the place of the press that asked it, with the keyboard:
        // a second click there backs out.
        const bool way_back = find_node(after_tree, [&](const json& node) {
                                  return pressable(node) && node["id"] != id &&
                                         node["states"].value("focused", false) &&
                                         lies_on(node, x, y);
                              }).has_value();
        if (!stays && !way_back && !opened_form(tree, after_tree)) {
            found("moved", "from " + where(before) + " to " + where(after));
        }
    }
    // The keyboard waits for a pressed control that its page reads again (a list read anew
    // after the change): the page has that long to bring it back.
    if (!anything_focused(after_tree) && !held_within(3s)) {
        found("focus", "nothing holds the keyboard");
    }
    // The texts the press brought. Beside the window none may lie. Above and below it the page
    // goes on out of sight: what a press changes there (the state a card at the top shows, a
    // record at the end of a log) is the person's to scroll to, as long as the press answered in
    // view, by a new text there, by the pressed control itself or by the form it opened.
    const std::map<std::string, int> texts_before = texts_of(tree);
    std::map<std::string, int> seen;
    std::vector<json> out_of_sight;
    bool answered_in_view = changed_in_view(before, node_with_id(after_tree, id)) ||
                            opened_form(tree, after_tree);
    each_node(after_tree, [&](const json& node) {
        if (!is_text(node)) return;
        const std::string label = node["label"].get<std::string>();
        const auto earlier = texts_before.find(label);
        if (++seen[label] <= (earlier == texts_before.end() ? 0 : earlier->second)) return;
        const json& at = node["bounds"];
        if (inside_window(node)) {
            answered_in_view = true;
        } else if (at[0].get<double>() >= 0.0 && at[2].get<double>() <= kWindowWidth) {
            out_of_sight.push_back(node);
        } else {
            found("outside", "\"" + label.substr(0, 120) + "\" at " + where(node));
        }
    });
    if (!answered_in_view) {
        for (const json& node : out_of_sight) {
            found("outside", "\"" + node["label"].get<std::string>().substr(0, 120) + "\" at " +
                                 where(node) + ", nothing said in view");
        }
    }
    // What the person saw when a rule broke, for whoever mends it.
    if (findings.size() > earlier_findings)
        (void)save_frame(app_, "settings-window-sweep-" + frame_name(id));
    return after_tree;
}

std::vector<SweepFinding> PressSweep::sweep(const SweepPage& page, const std::string& condition,
                                            int limit) {
    std::vector<SweepFinding> findings;
    if (!open(page)) {
        findings.push_back({page.section, "", "open", condition + ": the page did not open"});
        return findings;
    }
    // A page that reads its service keeps its controls off until the reading is in.
    json tree = settled_tree();
    const auto reading = std::chrono::steady_clock::now() + 5s;
    while (!next_control(tree, {}) && std::chrono::steady_clock::now() < reading) {
        std::this_thread::sleep_for(100ms);
        tree = accessibility(app_);
    }
    std::set<std::string> pressed;
    std::map<std::string, int> choices;
    std::map<std::string, int> kinds;
    for (int turn = 0; turn < limit; ++turn) {
        // A press that led elsewhere (a link to another page) is followed back.
        if (!page_shows(tree, page.title)) {
            if (!open(page)) break;
            tree = settled_tree();
        }
        const std::optional<json> control = next_control(tree, pressed);
        if (!control) break;
        const std::string id = (*control)["id"].get<std::string>();
        if ((*control)["role"] != "combo_box" || ++choices[id] >= kChoicesPerList) {
            pressed.insert(id);
        }
        // The same control made for each item of a list: its first few stand for the rest.
        if (choices[id] <= 1 && ++kinds[kind_of(*control)] > kSameKind) continue;
        tree = press(page, condition, *control, std::move(tree), findings);
    }
    return findings;
}

}  // namespace settings::testing
