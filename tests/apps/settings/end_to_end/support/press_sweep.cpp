#include "support/press_sweep.hpp"

#include <algorithm>
#include <cctype>
#include <functional>
#include <cmath>
#include <iostream>
#include <optional>
#include <thread>

#include "support/host_calls.hpp"
#include "support/xvfb.hpp"
#include "ui/focus/second_press.hpp"

namespace settings::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A list offers this many of its choices to the sweep, the ones after its current one: a time
// zone list's hundreds would cost minutes and show nothing its first two do not.
constexpr int kChoicesPerList = 2;
constexpr double kSamePlace = 0.5;
// A second click this long after the first, well inside the double-click interval.
constexpr auto kSecondClick = 150ms;
// A person who takes in what a press brought before pressing again waits past the window's
// double-click interval, within which a press that would reach another control than the last
// one is dropped.
constexpr auto kLook = mirn::ui::focus::SecondPress::kInterval + 150ms;
// How far apart two clicks at one place may be.
constexpr double kSamePoint = mirn::ui::focus::SecondPress::kSamePoint;
// How long a change whose control says it waits is given to answer beyond a page's settling:
// the programs it runs (systemctl, bootc) take seconds on a machine busier than its cores.
constexpr auto kChangeAnswered = 20s;
// How long the sweep watches a page with nothing pressed after its last press.
constexpr auto kStill = 10s;
constexpr auto kStillPastTheLock = 2s;
// Where the pointer and the wheel stay clear of the window's edges.
constexpr double kViewTop = 40.0;
constexpr double kViewBottom = 760.0;

std::string where(const json& node) { return node["bounds"].dump(); }

json focused_node(const json& tree) {
    return find_node(tree, [](const json& node) {
               return node["states"].value("focused", false);
           }).value_or(json());
}

// Whether the control's top and bottom lie between the window's edges, where the sweep presses.
bool in_view(const json& node) {
    return node.is_object() && node["bounds"][1].get<double>() >= kViewTop &&
           node["bounds"][3].get<double>() <= kViewBottom;
}

bool own_change(const json& before, const json& after) {
    if (!after.is_object() || !wholly_in_window(after)) return false;
    for (const char* key : {"label", "value", "description"}) {
        if (before.value(key, json()) != after.value(key, json())) return true;
    }
    return before["states"]["checked"] != after["states"]["checked"];
}

// Whether the press opened a form: a field the page did not show before (one typed into, or a
// list to choose from) now holds the keyboard, wholly in the window, where the person goes on.
// A form the press put in the place of another (an "Add" of another kind while a form is open)
// counts too: its first field, of the same id, takes the keyboard under the new form's title.
bool opened_form(const json& before_tree, const json& after_tree) {
    const json holder = focused_node(after_tree);
    const std::string role = holder.is_object() ? holder.value("role", "") : "";
    if ((role != "text_input" && role != "combo_box") || !wholly_in_window(holder)) return false;
    if (!holder["id"].is_string()) return true;
    const json earlier = node_with_id(before_tree, holder["id"].get<std::string>());
    if (!earlier.is_object()) return true;
    std::set<std::string> said_before;
    for (const json& node : page_nodes(before_tree)) {
        if (is_text(node)) said_before.insert(node["label"].get<std::string>());
    }
    constexpr double kTitleAbove = 120.0;
    const double top = box_of(holder).y0;
    for (const json& node : page_nodes(after_tree)) {
        if (!is_text(node) || said_before.contains(node["label"].get<std::string>())) continue;
        const Box title = box_of(node);
        if (title.y1 <= top && top - title.y1 <= kTitleAbove) return true;
    }
    return false;
}

// Another control at the press point that was not there before: the question's way back. Where
// the press took its item away (`item_gone`), a control of the page that only moved up into the
// item's place (the next printer's "Remove…") is none: the item's last one leaves nothing to move
// up, and the same removal would be judged otherwise by where its item stood in the list.
json way_back_at(const json& before_tree, const json& after_tree, const std::string& id, double x,
                 double y, bool item_gone) {
    for (const json& node : page_nodes(after_tree)) {
        if (!pressable(node) || node["id"] == id || !lies_on(node, x, y)) continue;
        const json earlier = node_with_id(before_tree, node["id"].get<std::string>());
        if (!earlier.is_object() || (!item_gone && !lies_on(earlier, x, y))) return node;
    }
    return json();
}

// Controls alike on one page: the same role and label, such as each device's "Details".
std::string kind_of(const json& node) {
    return node["role"].get<std::string>() + " " + node.value("label", "");
}

// The next Tab stop after the control `id` in the tree's order; the page's first for none ("").
std::string next_stop(const json& tree, const std::string& id) {
    bool past = id.empty();
    for (const json& node : page_nodes(tree)) {
        if (!node["id"].is_string()) continue;
        if (past && node["states"].value("focusable", false) &&
            node["states"].value("enabled", false)) {
            return node["id"].get<std::string>();
        }
        if (node["id"] == id) past = true;
    }
    return {};
}

// The next Tab stop after the control `id` as the page stood before a press that is still there
// after it: the keyboard's next place in order when the control went with its press, and the
// stops that went with it (a question's way back).
std::string next_stop_kept(const json& before, const json& after, const std::string& id) {
    bool past = false;
    for (const json& node : page_nodes(before)) {
        if (!node["id"].is_string()) continue;
        const std::string stop = node["id"].get<std::string>();
        if (past && node["states"].value("focusable", false) &&
            node["states"].value("enabled", false) && node_with_id(after, stop).is_object()) {
            return stop;
        }
        if (stop == id) past = true;
    }
    return {};
}

// The next control of the page to press: the first in the tree's order not pressed yet.
// The items' controls come first: a switch above a list (Wi-Fi, Bluetooth) empties it.
std::optional<json> next_control(const json& tree, const std::set<std::string>& pressed,
                                 const std::function<bool(const json&)>& wanted) {
    const std::vector<json> nodes = page_nodes(tree);
    for (const bool of_item : {true, false}) {
        for (const json& node : nodes) {
            if (!pressable(node) || node.contains("item") != of_item) continue;
            const std::string id = node["id"].get<std::string>();
            if (on_page(id) && !pressed.contains(id) && wanted(node)) return node;
        }
    }
    return std::nullopt;
}

// Whether pressing the control takes its item away, or asks to: "Remove…", "Forget…" and the
// question's confirmation, as their words say.
bool removes_its_item(const json& node) {
    if (!node.contains("item")) return false;
    std::string label = node.value("label", "");
    std::ranges::transform(label, label.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : {"remove", "forget", "delete", "revoke", "confirm remove",
                             "confirm forget"}) {
        if (label.starts_with(word)) return true;
    }
    return false;
}

// Which of the page's controls a stage of the sweep presses.
// `NewRemovals`: removals of a kind the way has not pressed yet, those of the items a control of
// the page's own brought (a provider added).
enum class Part { Every, AllButRemovals, ItemsButRemovals, Removals, NewRemovals };

bool in_part(const json& node, Part part) {
    switch (part) {
        case Part::Every:
            return true;
        case Part::AllButRemovals:
            return !removes_its_item(node);
        case Part::ItemsButRemovals:
            return node.contains("item") && !removes_its_item(node);
        case Part::Removals:
        case Part::NewRemovals:
            return removes_its_item(node);
    }
    return false;
}

// The key that moves a drop-down list's highlight off its current item: Down, or Up from the
// last, where Down stays and Return would choose again what is already chosen, which changes
// nothing and rightly says nothing.
std::string other_choice_key(const json& combo) {
    for (const json& child : combo.value("children", json::array())) {
        if (child.value("role", "") != "list") continue;
        const json& items = child.value("children", json::array());
        if (items.size() > 1 && items.back()["states"].value("selected", false)) return "Up";
    }
    return "Down";
}

// Whether a drop-down list holds a choice besides the one it shows: a list of one item (a single
// keyboard layout configured) can be opened and its item chosen again, which changes nothing and
// rightly says nothing.
bool offers_another_choice(const json& combo) {
    for (const json& child : combo.value("children", json::array())) {
        if (child.value("role", "") != "list") continue;
        const json& items = child.value("children", json::array());
        return items.size() > 1 ||
               (items.size() == 1 && !items.front()["states"].value("selected", false));
    }
    return true;
}

std::string frame_name(const std::string& id) {
    std::string name;
    for (const char c : id) name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '-';
    return name;
}

const char* way_name(int way) {
    static const char* const kNames[] = {"click", "Space", "Return"};
    return kNames[way];
}

// Where each control and heading of the page in view stands.
std::map<std::string, double> tops_in_view(const json& tree) {
    std::map<std::string, double> tops;
    for (const json& node : page_nodes(tree)) {
        if (!wholly_in_window(node)) continue;
        std::string key;
        if (node["id"].is_string()) {
            key = node["id"].get<std::string>();
        } else if (node.value("role", "") == "heading") {
            key = "heading \"" + node.value("label", "") + "\"";
        } else {
            continue;
        }
        tops.try_emplace(key, node["bounds"][1].get<double>());
    }
    return tops;
}

// Whether a control of the page says its change waits: for another program's lock, or not
// done or saved yet for a reason of its own, which under a held lock may be that lock too.
bool a_change_waits(const json& tree) {
    for (const json& node : page_nodes(tree)) {
        if (!node["description"].is_string()) continue;
        const std::string words = lowered(node["description"].get<std::string>());
        for (const std::string_view waiting : {kLockWords, std::string_view("not saved yet"),
                                               std::string_view("not done yet")}) {
            if (words.find(waiting) != std::string::npos) return true;
        }
    }
    return false;
}

// A page to leave for, one that says and does nothing by itself.
SweepPage other_page(const SweepPage& page) {
    return page.section == "about" ? SweepPage{"storage", "Storage"} : SweepPage{"about", "About"};
}

// The place of the item `control` serves, as `before` showed it, when the item went with the
// press (`after` shows none of it): where the words of its removal may stand in its stead.
std::optional<Box> place_of_item_gone(const json& control, const json& before,
                                      const json& after) {
    if (!control.contains("item")) return std::nullopt;
    const auto of_item = [&](const json& tree) {
        std::vector<Box> boxes;
        for (const json& node : page_nodes(tree)) {
            if (node.value("item", json()) == control["item"]) boxes.push_back(box_of(node));
        }
        return boxes;
    };
    if (!of_item(after).empty()) return std::nullopt;
    const std::vector<Box> boxes = of_item(before);
    if (boxes.empty()) return std::nullopt;
    Box place = boxes.front();
    for (const Box& box : boxes) {
        place.y0 = std::min(place.y0, box.y0);
        place.y1 = std::max(place.y1, box.y1);
    }
    return place;
}

// Whether one of `said` stands on the page: the same words said again by a press would not be
// new, wherever the earlier stand (a view scrolled since may have taken them away from the
// control).
bool still_stands(const json& tree, const std::set<std::string>& said) {
    return std::ranges::any_of(page_nodes(tree), [&](const json& text) {
        return is_text(text) && said.contains(text["label"].get<std::string>());
    });
}

// Whether any of `said` stands by `control`, where its own press's words would.
bool stands_by(const json& tree, const std::set<std::string>& said, const json& control) {
    const Box at = box_of(control);
    return std::ranges::any_of(page_nodes(tree), [&](const json& text) {
        return is_text(text) && said.contains(text["label"].get<std::string>()) &&
               near_control(text, at, tree);
    });
}

}  // namespace

PressSweep::PressSweep(RunningApp& app, const std::string& display, bool lock_held,
                       std::chrono::milliseconds lock_wait)
    : app_(app),
      presses_at_(display, kWindowTitle),
      lock_held_(lock_held),
      lock_wait_(lock_wait),
      settle_(200ms),
      words_{app.home(), lock_held} {}

json PressSweep::settled_tree(std::chrono::milliseconds at_least) {
    std::this_thread::sleep_for(at_least);
    // Whatever changed unseen meanwhile (the keyboard handed on by a quick answer) was seen no
    // earlier than now.
    changed_at_ = std::chrono::steady_clock::now();
    json last = accessibility(app_);
    int unchanged = 0;
    // A change waiting on the lock is answered once the lock's wait is out, a while after the
    // press, and one a worker carries out once the worker is done: it is waited for while its
    // control says it waits, however long the page is still. A program the change runs takes
    // its time on a busy machine, where the control still waiting is no answer yet: judged
    // then, one press is taken for answered by its control and the same press made again, on
    // a quieter moment, by its words.
    const auto start = std::chrono::steady_clock::now();
    const auto still_by = start + 3s + lock_wait_;
    const auto answered_by = still_by + kChangeAnswered;
    // Unchanged over a few turns of the program's loop: an answer that comes from a worker shows
    // a moment after the press, and what stands between is no place to judge it.
    while (true) {
        const bool waits = a_change_waits(last);
        if (!waits && unchanged >= 3) break;
        if (std::chrono::steady_clock::now() >= (waits ? answered_by : still_by)) break;
        std::this_thread::sleep_for(60ms);
        json now = accessibility(app_);
        if (now == last) {
            ++unchanged;
        } else {
            unchanged = 0;
            changed_at_ = std::chrono::steady_clock::now();
        }
        last = std::move(now);
    }
    return last;
}

void PressSweep::look_before_pressing_again() {
    // Seen last when the window changed last: whatever moved the keyboard or the control under
    // the pointer did so by then.
    const auto seen = std::max(pressed_at_, changed_at_) + kLook;
    std::this_thread::sleep_until(seen);
}

bool PressSweep::open(const SweepPage& page) {
    const json opened =
        finished(app_, invoke(app_, "settings.section:" + page.section, "open", "{}"));
    return opened["state"] == "completed" && settled_page(app_, page.title).has_value();
}

bool PressSweep::leave_for(const SweepPage& other, const json& pressed, const json& before,
                           bool& answered_first) {
    // The action host's open may overtake the press still on its way through the X server, which
    // would then land on the other page, where nothing was meant to be pressed: the person sees
    // their press taken (the switch turned, the choice shown) before going.
    const auto seen = std::chrono::steady_clock::now() + 2s;
    const std::string id = pressed["id"].get<std::string>();
    json now = accessibility(app_);
    while (!own_change(pressed, node_with_id(now, id)) &&
           std::chrono::steady_clock::now() < seen) {
        std::this_thread::sleep_for(20ms);
        now = accessibility(app_);
    }
    // On a machine busier than its cores the refusal may come before the person goes: it was
    // said where they pressed, and the page they come back to is opened anew without it.
    answered_first = false;
    for (const json& text : new_texts(before, now, LiveTexts{})) {
        if (says_refusal(text["label"].get<std::string>()) &&
            near_control(text, box_of(pressed), now)) {
            answered_first = true;
        }
    }
    return open(other);
}

json PressSweep::holder_within(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (json holder = focused_node(accessibility(app_)); holder.is_object()) return holder;
        std::this_thread::sleep_for(100ms);
    }
    return json();
}

bool PressSweep::focus_without_pressing(const std::string& id, const json& seen) {
    const auto holds = [&] {
        return node_with_id(accessibility(app_), id)["states"]["focused"] == true;
    };
    // Handed there by the window, the keyboard is where the person has not seen it go yet: they
    // look before pressing, as the window drops a Return or Space that comes too soon. Not
    // there when the page was last seen settled, it went there just now (a device's Disconnect
    // that takes the place of its Pair once the pairing's reading is in).
    const auto look = [&] {
        if (node_with_id(seen, id)["states"]["focused"] != true) {
            changed_at_ = std::chrono::steady_clock::now();
        }
        look_before_pressing_again();
    };
    if (holds()) {
        look();
        return true;
    }
    const auto offers_focus = [](const json& node) {
        const json actions = node.value("actions", json::array());
        return std::ranges::find(actions, json("focus")) != actions.end();
    };
    // The control itself when it takes the keyboard from outside, else Tab from the nearest
    // one before it that does, as a person tabs along the page.
    const std::vector<json> nodes = page_nodes(accessibility(app_));
    std::string from;
    for (const json& node : nodes) {
        if (!node["id"].is_string()) continue;
        if (node["id"] == id) break;
        if (offers_focus(node) && node["states"].value("enabled", false)) {
            from = node["id"].get<std::string>();
        }
    }
    const json self = node_with_id(nodes, id);
    if (self.is_object() && offers_focus(self)) {
        (void)app_.activate(id, "focus");
        return becomes(holds);
    }
    if (!from.empty()) (void)app_.activate(from, "focus");
    // One Tab at a time, the next once the window has moved the keyboard for the one before, as
    // a person sees where it went: Tabs sent faster than a busy window takes them pass over the
    // control between two looks, or one still on its way takes the keyboard on from the control
    // after it was seen there, and the press goes to the next one.
    const auto holder = [&] {
        const json node = focused_node(accessibility(app_));
        if (!node.is_object()) return std::string();
        return node["id"].is_string() ? node["id"].get<std::string>() : node.dump();
    };
    for (int tab = 0; tab < 30; ++tab) {
        if (holds()) {
            // Before any Tab, the window's hand put it there, not these keys.
            if (tab == 0) look();
            return true;
        }
        const std::string left = holder();
        presses_at_.keys({"Tab"});
        if (!becomes([&] { return holder() != left; })) break;
    }
    return holds();
}

json PressSweep::reach(const std::string& id, json& tree) {
    json node = node_with_id(tree, id);
    if (in_view(node)) return node;
    // The wheel over the page's column brings it in, as a person scrolls to it.
    for (int notch = 0; notch < 80 && node.is_object() && !in_view(node); ++notch) {
        presses_at_.wheel_at(900.0, 400.0, node["bounds"][3].get<double>() > kViewBottom);
        std::this_thread::sleep_for(30ms);
        node = node_with_id(accessibility(app_), id);
    }
    tree = settled_tree(200ms);
    node = node_with_id(tree, id);
    return in_view(node) && node["states"].value("enabled", false) ? node : json();
}

AnswerKind PressSweep::judge(Context& context, const json& control, const json& before,
                             const json& after, double x, double y, Way way) {
    const std::string id = control["id"].get<std::string>();
    const std::string how = std::string(way_name(static_cast<int>(way)));
    const auto found = [&](const char* check, const std::string& detail) {
        context.findings.push_back(
            {context.page.section, id, check, context.condition + ", " + how + ": " + detail});
    };
    // A press that leads to another page is answered by that page.
    if (page_title(after) != context.page.title) return AnswerKind::Page;

    const json was = node_with_id(before, id);
    const json now = node_with_id(after, id);
    const Box at = box_of(was);
    const bool form = opened_form(before, after);
    // An item taken away by its press (a removal) may be answered in its place: words that start
    // where its row stood stand in its row.
    const std::optional<Box> gone = place_of_item_gone(control, before, after);
    const json way_back = way_back_at(before, after, id, x, y, gone.has_value());
    if (now.is_object()) {
        const Box moved = box_of(now);
        // Its place: its top edge, and the point pressed still on it (a label that grows moves
        // an edge of the button, not the button).
        const bool stays = std::abs(moved.y0 - at.y0) <= kSamePlace && lies_on(now, x, y);
        if (!stays && !way_back.is_object() && !form) {
            found("moved", "from " + where(was) + " to " + where(now));
        }
    }

    // The texts the press brought.
    bool near = false;
    bool in_window = false;
    std::vector<json> out_of_sight;
    std::vector<std::string> brought;
    const auto in_place_of_item = [&](const json& text) {
        const Box t = box_of(text);
        return gone && wholly_in_window(text) && t.y0 >= gone->y0 - 1.0 && t.y0 < gone->y1;
    };
    for (const json& text : new_texts(before, after, context.live)) {
        const std::string words = text["label"].get<std::string>();
        brought.push_back(words);
        const Box t = box_of(text);
        if (near_control(text, at, after) || in_place_of_item(text)) {
            near = true;
            context.said.insert(words);
        } else if (says_refusal(words) && !titles_card_of(text, at, after)) {
            found("far", "\"" + words.substr(0, 120) + "\" at " + where(text) +
                             ", the control at " + where(was));
        }
        if (wholly_in_window(text)) {
            in_window = true;
        } else if (t.x0 >= 0.0 && t.x1 <= kWindowWidth) {
            out_of_sight.push_back(text);
        } else {
            found("outside", "\"" + words.substr(0, 120) + "\" at " + where(text));
        }
    }
    // The words that answered another control, said again for this one: they left that control
    // for this one, where the person sees them come.
    for (const json& text : texts_come_to(before, after, at, context.live)) {
        const std::string words = text["label"].get<std::string>();
        brought.push_back(words);
        context.said.insert(words);
        near = true;
        in_window = true;
    }
    const bool changed = own_change(was, now);
    if (!in_window && !changed && !form) {
        for (const json& text : out_of_sight) {
            found("outside", "\"" + text["label"].get<std::string>().substr(0, 120) + "\" at " +
                                 where(text) + ", nothing said in view");
        }
    }
    // The keyboard's holder.
    json holder = focused_node(after);
    if (!holder.is_object()) holder = holder_within(3s);
    const std::string held =
        holder.is_object() && holder["id"].is_string() ? holder["id"].get<std::string>() : "";
    // A form's Cancel goes with its form: the person is back where they asked for it, the
    // keyboard on the control that opened it, in view, moved there by the press.
    const auto opener = form_opened_by_.find(id);
    const bool back_at_opener =
        !now.is_object() && opener != form_opened_by_.end() && held == opener->second &&
        wholly_in_window(holder) && node_with_id(before, held)["states"]["focused"] != true;
    AnswerKind answer = AnswerKind::None;
    if (form) {
        answer = AnswerKind::Form;
    } else if (way_back.is_object()) {
        answer = AnswerKind::WayBack;
    } else if (near) {
        answer = AnswerKind::Text;
    } else if (back_at_opener) {
        answer = AnswerKind::Opener;
    } else if (changed) {
        answer = AnswerKind::Control;
    }
    if (answer == AnswerKind::None) {
        std::string seen = brought.empty() ? "nothing new" : "only far: \"" + brought[0] + "\"";
        found("silent", "no answer by the control at " + where(was) + " (" + seen + ")");
    }

    if (!holder.is_object()) {
        found("focus", "nothing holds the keyboard");
    } else {
        if (!on_page(held)) {
            found("focus", "the keyboard went to " + held);
        } else if (!wholly_in_window(holder)) {
            found("focus", "the keyboard is on " + held + " out of view at " + where(holder));
        } else if (held != id && !lies_on(holder, x, y) && !form &&
                   held != next_stop_kept(before, after, id) && held != next_stop(after, id) &&
                   // Nothing after it in order: the keyboard goes to the page's first.
                   !(next_stop_kept(before, after, id).empty() && held == next_stop(after, "")) &&
                   !like(holder, control)) {
            found("focus", "the keyboard is on " + held + " at " + where(holder) +
                               ", neither at the press nor the next stop after " + id);
        }
        // What the holder says of the press is words the press brought too.
        if (holder.value("description", json()).is_string()) {
            const json earlier = node_with_id(before, held);
            if (!earlier.is_object() || earlier["description"] != holder["description"]) {
                brought.push_back(holder["description"].get<std::string>());
            }
        }
    }
    if (now.is_object() && now["description"].is_string() &&
        was["description"] != now["description"]) {
        brought.push_back(now["description"].get<std::string>());
    }

    // Words: each text alone, and each statement once on the page.
    std::vector<PageText> page_texts;
    for (const json& node : page_nodes(after)) {
        if (!is_text(node)) continue;
        const Box box = box_of(node);
        page_texts.push_back({node["label"].get<std::string>(),
                              node.value("item", json("")).get<std::string>(), box.y0, box.y1});
    }
    const std::set<std::string> doubled = said_twice(page_texts);
    std::set<std::string> told;
    for (const std::string& words : brought) {
        for (const std::string& fault : faults_in_words(words, words_)) {
            if (told.insert(fault).second) found("words", fault + " in \"" + words + "\"");
        }
        for (const std::string& sentence : sentences_of(words)) {
            if (doubled.contains(sentence) && told.insert(sentence).second) {
                found("words", "the page says twice: " + sentence);
            }
        }
    }
    return answer;
}

bool PressSweep::like(const json& holder, const json& pressed) const {
    if (kind_of(holder) == kind_of(pressed)) return true;
    const auto asker = asked_by_.find(pressed["id"].get<std::string>());
    return asker != asked_by_.end() && asker->second == kind_of(holder);
}

PressSweep::Pressed PressSweep::press(Context& context, const json& control, const json& tree,
                                      Way way) {
    const std::string id = control["id"].get<std::string>();
    const std::size_t earlier_findings = context.findings.size();
    const Box b = box_of(control);
    Pressed pressed;
    pressed.x = (b.x0 + b.x1) / 2.0;
    pressed.y = (b.y0 + b.y1) / 2.0;
    ++presses_;
    std::cout << "press " << context.page.section << " " << id << " by "
              << way_name(static_cast<int>(way)) << " (" << context.condition << ")\n";

    json before = tree;
    json first;  // the window a moment after a click, before a second one
    if (way == Way::Click) {
        // Where the last press was, what stands there now may have come with its answer (a
        // device's Connect in place of its Disconnect): the person looks before pressing it.
        if (std::hypot(pressed.x - last_x_, pressed.y - last_y_) <= kSamePoint) {
            look_before_pressing_again();
        }
        last_x_ = pressed.x;
        last_y_ = pressed.y;
        pressed_at_ = std::chrono::steady_clock::now();
        if (!presses_at_.click_at(pressed.x, pressed.y)) return {AnswerKind::None, tree};
        if (control["role"] == "combo_box") {
            presses_at_.keys({other_choice_key(control), "Return"});
        } else if (control["role"] == "button") {
            std::this_thread::sleep_for(kSecondClick);
            first = accessibility(app_);
            // A second click matters only where another control now stands.
            const json there = node_with_id(first, id);
            if (!there.is_object() || !lies_on(there, pressed.x, pressed.y)) {
                presses_at_.click_at(pressed.x, pressed.y);
            } else {
                first = json();
            }
        }
    } else {
        if (!focus_without_pressing(id, tree)) {
            context.findings.push_back({context.page.section, id, "keys",
                                        context.condition + ": Tab never reaches the control"});
            return {AnswerKind::None, accessibility(app_)};
        }
        before = accessibility(app_);
        const Box held = box_of(node_with_id(before, id));
        pressed.x = (held.x0 + held.x1) / 2.0;
        pressed.y = (held.y0 + held.y1) / 2.0;
        last_x_ = -1.0;
        pressed_at_ = std::chrono::steady_clock::now();
        presses_at_.keys({way == Way::Space ? "space" : "Return"});
    }
    pressed.tree = settled_tree();
    std::vector<std::string> brought;
    for (const json& node : page_nodes(pressed.tree)) {
        if (pressable(node) && !node_with_id(before, node["id"].get<std::string>()).is_object()) {
            asked_by_[node["id"].get<std::string>()] = kind_of(control);
            brought.push_back(node["id"].get<std::string>());
        }
    }
    context.said.clear();
    pressed.answer = judge(context, control, before, pressed.tree, pressed.x, pressed.y, way);
    // A form opened in the place of another (an "Add account" of another kind) keeps the
    // controls of the one before, now this one's.
    if (pressed.answer == AnswerKind::Form) {
        for (const std::string& part : brought) form_opened_by_[part] = id;
        for (const json& node : page_nodes(pressed.tree)) {
            if (!pressable(node)) continue;
            const auto part = form_opened_by_.find(node["id"].get<std::string>());
            if (part != form_opened_by_.end()) part->second = id;
        }
    }
    pressed.said = context.said;
    const json now = node_with_id(pressed.tree, id);
    pressed.gone = !now.is_object() || !lies_on(now, pressed.x, pressed.y);

    if (first.is_object() && pressed.answer == AnswerKind::None) {
        context.findings.push_back(
            {context.page.section, id, "second",
             context.condition +
                 ": a second click 150 ms after the first undid the first or went elsewhere"});
    } else if (first.is_object()) {
        for (const json& other : page_nodes(first)) {
            if (!pressable(other) || other["id"] == id || !lies_on(other, pressed.x, pressed.y)) {
                continue;
            }
            const json later = node_with_id(pressed.tree, other["id"].get<std::string>());
            const bool reached = !later.is_object() ||
                                 (later["states"]["focused"] == true &&
                                  other["states"]["focused"] != true) ||
                                 later["states"]["checked"] != other["states"]["checked"] ||
                                 later["label"] != other["label"] ||
                                 later["value"] != other["value"];
            if (reached && page_title(pressed.tree) == context.page.title) {
                context.findings.push_back(
                    {context.page.section, id, "second",
                     context.condition + ": a second click 150 ms after the first reached " +
                         other["id"].get<std::string>() + " \"" + other.value("label", "") +
                         "\" at " + where(other)});
            }
            break;
        }
    }
    // What the person saw when a rule broke, for whoever mends it.
    if (context.findings.size() > earlier_findings) {
        (void)save_frame(app_, "settings-window-sweep-" + frame_name(id));
    }
    return pressed;
}

bool PressSweep::saves(Context& context, const json& control, const json& before,
                       const json& after) {
    const std::string id = control["id"].get<std::string>();
    const json now = node_with_id(after, id);
    if (now.is_object() && now["description"].is_string() &&
        lowered(now["description"].get<std::string>()).find(kLockWords) != std::string::npos) {
        return true;
    }
    for (const json& text : new_texts(before, after, context.live)) {
        if (lowered(text["label"].get<std::string>()).find("not saved") != std::string::npos) {
            return true;
        }
    }
    return false;
}

json PressSweep::leave_before_refusal(Context& context, const json& control, json tree) {
    const std::string id = control["id"].get<std::string>();
    const std::string label = control.value("label", "");
    const auto found = [&](const std::string& detail) {
        context.findings.push_back(
            {context.page.section, id, "away", context.condition + ": " + detail});
    };
    json node = reach(id, tree);
    if (!node.is_object()) return tree;
    // The click's refusal, still standing by the control, reads as this press's own: one that
    // came before the person went would not be new, and would be looked for on coming back. The
    // page is opened anew first, so that a refusal said before leaving is seen as it comes.
    const bool refused_by_it = std::ranges::any_of(page_nodes(tree), [&](const json& text) {
        return is_text(text) && says_refusal(text["label"].get<std::string>()) &&
               near_control(text, box_of(node), tree);
    });
    if (refused_by_it) {
        if (!open(other_page(context.page)) || !open(context.page)) return tree;
        tree = settled_tree();
        node = reach(id, tree);
        if (!node.is_object()) return tree;
    }
    const Box b = box_of(node);
    ++presses_;
    std::cout << "press " << context.page.section << " " << id << " and leave ("
              << context.condition << ")\n";
    presses_at_.click_at((b.x0 + b.x1) / 2.0, (b.y0 + b.y1) / 2.0);
    if (node["role"] == "combo_box") presses_at_.keys({other_choice_key(node), "Return"});
    const SweepPage other = other_page(context.page);
    bool answered_first = false;
    if (!leave_for(other, node, tree, answered_first)) {
        found("the page " + other.title + " did not open");
        return tree;
    }
    const json left = accessibility(app_);
    const json later = settled_tree(lock_wait_ + 600ms);
    const std::map<std::string, double> tops = tops_in_view(left);
    for (const auto& [key, top] : tops_in_view(later)) {
        if (const auto was = tops.find(key); was != tops.end() && std::abs(was->second - top) > 0.5) {
            found(other.title + " moved with nothing pressed there: " + key + " from y " +
                  std::to_string(was->second) + " to " + std::to_string(top));
            break;
        }
    }
    for (const json& text : new_texts(left, later, LiveTexts{})) {
        const std::string words = text["label"].get<std::string>();
        if (says_refusal(words) || lowered(words).find(lowered(label)) != std::string::npos) {
            found(other.title + " says \"" + words + "\"");
        }
    }

    if (!open(context.page)) {
        found("the page did not open again");
        return tree;
    }
    tree = settled_tree();
    node = reach(id, tree);
    if (!node.is_object()) {
        found("the control was not there on coming back");
        return tree;
    }
    const Box at = box_of(node);
    // A setting's refusal names it by its label; a button's is the words said of its press, under
    // the button, which changed no setting to name ("API key was not saved: ...").
    const bool button = node["role"] == "button";
    const std::string named = button ? "" : " naming \"" + label + "\"";
    int told = 0;
    std::string refusal;
    std::string all_told;  // each, with where it stands, for the finding
    for (const json& text : page_nodes(tree)) {
        if (!is_text(text)) continue;
        const std::string words = text["label"].get<std::string>();
        if (!says_refusal(words)) continue;
        const bool names_it = lowered(words).find(lowered(label)) != std::string::npos;
        const bool by_it = near_control(text, at, tree);
        if ((names_it || button) && by_it) refusal = words;
        if (names_it || (button && by_it)) {
            ++told;
            all_told += " \"" + words + "\" at y " + std::to_string(box_of(text).y0) + ";";
        }
    }
    if (refusal.empty() && answered_first) {
        std::cout << "answered before leaving: " << id << "\n";
    } else if (refusal.empty()) {
        found("no refusal" + named + " by the control on coming back");
    } else if (told > 1) {
        found("the refusal" + named + " stands " + std::to_string(told) + " times (the control at y " +
              std::to_string(at.y0) + "):" + all_told);
    }
    // Read: the page is opened anew, so that the next press's answer, in the same words under
    // the lock still held, is not taken for this one still standing.
    if (open(other) && open(context.page)) tree = settled_tree();
    return tree;
}

std::optional<AnswerKind> PressSweep::click_from_state_of_key(Context& context,
                                                             const std::string& id,
                                                             std::set<std::string> said,
                                                             json& tree) {
    // What these clicks break of the other rules was judged of the control's own presses.
    std::vector<SweepFinding> aside;
    const std::string condition = context.condition + ", clicked again";
    Context again{context.page, condition, aside, context.live, {}};
    std::optional<AnswerKind> answer;
    for (int click = 0; click < 2; ++click) {
        // As before any press, an answer still standing is withdrawn so that it must come anew.
        if (page_title(tree) != context.page.title || still_stands(tree, said)) {
            if (!open(other_page(context.page)) || !open(context.page)) return std::nullopt;
            tree = settled_tree();
        }
        const json node = reach(id, tree);
        if (!node.is_object()) return std::nullopt;
        const Pressed done = press(again, node, tree, Way::Click);
        tree = done.tree;
        said = done.said;
        answer = done.answer;
    }
    return answer;
}

void PressSweep::keep_still(Context& context) {
    const json start = accessibility(app_);
    if (page_title(start) != context.page.title) return;
    const std::map<std::string, double> tops = tops_in_view(start);
    std::set<std::string> moved;
    // Under the lock the page's own timers were watched in its free sweep already: what is new
    // is the refusal at the lock's end.
    const auto until =
        std::chrono::steady_clock::now() + (lock_held_ ? lock_wait_ + kStillPastTheLock : kStill);
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(500ms);
        for (const auto& [key, top] : tops_in_view(accessibility(app_))) {
            const auto was = tops.find(key);
            if (was == tops.end() || std::abs(was->second - top) <= 0.5) continue;
            if (moved.insert(key).second) {
                context.findings.push_back(
                    {context.page.section, key, "still",
                     context.condition + ": moved from y " + std::to_string(was->second) +
                         " to " + std::to_string(top) + " with nothing pressed"});
            }
        }
    }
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
    while (!next_control(tree, {}, [](const json&) { return true; }) && std::chrono::steady_clock::now() < reading) {
        std::this_thread::sleep_for(100ms);
        tree = accessibility(app_);
    }
    Context context{page, condition, findings, {}};
    // What changes with nothing pressed is no answer to a press.
    std::this_thread::sleep_for(1500ms);
    json again = accessibility(app_);
    context.live.learn(tree, again);
    tree = std::move(again);

    // Three rounds, each pressing every control of the page once, by click, by Space and by
    // Return: between two presses of one control the others' answers take the place of its
    // first, so that a press that does nothing is not taken for one that said the same again.
    std::map<std::string, AnswerKind> by_control;
    std::map<std::string, AnswerKind> by_kind;
    std::map<std::string, std::set<std::string>> said_by;
    // The same for each kind of control: a like control of another item may say the same words
    // (Share of each saved network, refused alike), which, standing by this one before its press
    // (over it at the window's foot), would leave its own answer nothing new.
    std::map<std::string, std::set<std::string>> said_by_kind;
    std::map<std::string, std::set<std::string>> click_said;
    // The kind of each control as its click found it.
    std::map<std::string, std::string> clicked_as;
    // The controls whose click left them in their place.
    std::set<std::string> click_kept;
    std::set<std::string> left;
    int turns = 0;
    // On a page whose removals come last, an item's removal takes the item's other controls
    // with it, and the items that belong to it (a printer's jobs), and a control of the page's
    // own may empty the list (the Wi-Fi switch, Airplane mode): the items' controls are pressed
    // every way while the items are all there, then their removals, then the page's own
    // controls, with those of any item they bring (a network added, a device found), and the
    // removals of those items that no item there before offered (a provider's, a second
    // layout's).
    struct Stage {
        Way way;
        Part part;
    };
    const std::vector<Stage> stages =
        page.removals_last
            ? std::vector<Stage>{{Way::Click, Part::ItemsButRemovals},
                                 {Way::Space, Part::ItemsButRemovals},
                                 {Way::Return, Part::ItemsButRemovals},
                                 {Way::Click, Part::Removals},
                                 {Way::Space, Part::Removals},
                                 {Way::Return, Part::Removals},
                                 {Way::Click, Part::AllButRemovals},
                                 {Way::Space, Part::AllButRemovals},
                                 {Way::Return, Part::AllButRemovals},
                                 {Way::Click, Part::NewRemovals},
                                 {Way::Space, Part::NewRemovals},
                                 {Way::Return, Part::NewRemovals}}
            : std::vector<Stage>{
                  {Way::Click, Part::Every}, {Way::Space, Part::Every}, {Way::Return, Part::Every}};
    std::map<Way, std::set<std::string>> pressed_by_way;
    std::map<Way, std::map<std::string, int>> choices_by_way;
    std::map<Way, std::set<std::string>> removal_kinds_by_way;
    for (const auto& [way, part] : stages) {
        std::set<std::string>& removal_kinds = removal_kinds_by_way[way];
        std::set<std::string>& pressed = pressed_by_way[way];
        std::map<std::string, int>& choices = choices_by_way[way];
        // Each way takes one item away, so that the next way finds another and the items after
        // it keep theirs.
        std::optional<std::string> removed_item;
        for (; turns < limit; ++turns) {
            // A press that led elsewhere (a link to another page) is followed back.
            if (page_title(tree) != page.title) {
                if (!open(page)) break;
                tree = settled_tree();
            }
            const std::optional<json> control =
                next_control(tree, pressed, [&](const json& node) {
                    if (!in_part(node, part)) return false;
                    if (removed_item && node["item"] != *removed_item) return false;
                    if (part == Part::NewRemovals && !removed_item &&
                        removal_kinds.contains(kind_of(node))) {
                        return false;
                    }
                    if (way == Way::Click) return true;
                    // A control made for each item that went at its press (a device's Pair)
                    // is pressed the next ways on the next items'.
                    return node["role"] != "combo_box" &&
                           (by_control.contains(node["id"].get<std::string>()) ||
                            by_kind.contains(kind_of(node)));
                });
            if (!control) break;
            const std::string id = (*control)["id"].get<std::string>();
            if (part == Part::Removals || part == Part::NewRemovals) {
                removed_item = (*control)["item"].get<std::string>();
                removal_kinds.insert(kind_of(*control));
            }
            // The page's nodes leave out a list's choices: they are read off the tree itself.
            if ((*control)["role"] == "combo_box" &&
                !offers_another_choice(node_with_id(tree, id))) {
                pressed.insert(id);
                continue;
            }
            if ((*control)["role"] != "combo_box" || ++choices[id] >= kChoicesPerList) {
                pressed.insert(id);
            }
            json node = reach(id, tree);
            if (!node.is_object()) continue;
            // Its last answer still standing, or a like control's in the same words by it, would
            // make a press that does nothing look like one that says the same again: the page
            // is opened anew, which withdraws it.
            // What stands still after that is the page's state (a layout staged), no answer: the
            // press may answer by its control alone where its click brought the words, as it may
            // where the click's words stand anywhere on the page.
            bool stood = false;
            if ((still_stands(tree, said_by[id]) ||
                 stands_by(tree, said_by_kind[kind_of(node)], node)) &&
                open(other_page(page)) && open(page)) {
                tree = settled_tree();
                stood = still_stands(tree, said_by[id]);
                node = reach(id, tree);
                if (!node.is_object()) continue;
            }
            const json before = tree;
            const Pressed done = press(context, node, tree, way);
            tree = done.tree;
            said_by[id] = done.said;
            said_by_kind[kind_of(node)].insert(done.said.begin(), done.said.end());
            if (way == Way::Click) {
                clicked_as[id] = kind_of(node);
                click_said[id] = done.said;
                if (!done.gone) click_kept.insert(id);
                by_control[id] = done.answer;
                by_kind.try_emplace(kind_of(node), done.answer);
                // A control made for each item (a notification's "Allow banners") is left
                // once for all of its kind: each leave costs the lock's whole wait twice.
                if (lock_held_ && saves(context, node, before, tree) &&
                    (!node.contains("item") || left.insert(kind_of(node)).second)) {
                    tree = leave_before_refusal(context, node, tree);
                }
                continue;
            }
            // Under the same id the key may find another control than its click did, a
            // question's confirmation in the place of the button that asked it (left asking by
            // the click): its answer is held to a click of its own kind, where one was made.
            // A button that only says its other state (Enable, Disable) is the same control.
            auto own = by_control.find(id);
            if (own != by_control.end() && own->second == AnswerKind::WayBack &&
                clicked_as[id] != kind_of(node)) {
                own = by_control.end();
                if (!by_kind.contains(kind_of(node))) {
                    std::cout << "no click of its kind to compare with: " << id << " as "
                              << kind_of(node) << "\n";
                    continue;
                }
            }
            const AnswerKind first = own != by_control.end() ? own->second : by_kind[kind_of(node)];
            const bool said_already = first == AnswerKind::Text &&
                                      done.answer == AnswerKind::Control &&
                                      (stood || still_stands(before, click_said[id]));
            if (done.answer == first || said_already) continue;
            // The click was made from another state of the page than the key: a control still
            // the same one (in its place, or moved with its label) is clicked from the state the
            // key found before it is judged. One that became another (Forget's "Confirm forget")
            // is not pressed again.
            const json after = node_with_id(tree, id);
            const bool same = after.is_object() &&
                              (!done.gone || kind_of(after) == kind_of(node));
            // A click answered in words that left the control in its place, and a key that
            // took it away with words of its own by the control now there, met the page in two
            // states: the click refused where the key was carried out (a job's Retry while its
            // printer was paused, then resumed by another press). From one state both are
            // carried out alike; the control gone, the click cannot be made from the key's.
            if (!same && own != by_control.end() && first == AnswerKind::Text &&
                click_kept.contains(id) && !done.said.empty() &&
                (done.answer == AnswerKind::WayBack || done.answer == AnswerKind::Text)) {
                std::cout << "answered from another state than its click: " << id << "\n";
                continue;
            }
            const std::optional<AnswerKind> click =
                same ? click_from_state_of_key(context, id, done.said, tree) : std::nullopt;
            if (click != done.answer) {
                findings.push_back({page.section, id, "keys",
                                    condition + ": " + way_name(static_cast<int>(way)) +
                                        " answered with " + name_of(done.answer) +
                                        ", the click with " + name_of(click.value_or(first))});
            }
        }
    }
    // A page with its service stopped still offers a way on (try again, a page that helps).
    if (by_control.empty()) {
        findings.push_back({page.section, "", "none", condition + ": nothing on the page to press"});
    }
    if (page_title(tree) != page.title && open(page)) tree = settled_tree();
    keep_still(context);
    return findings;
}

}  // namespace settings::testing
