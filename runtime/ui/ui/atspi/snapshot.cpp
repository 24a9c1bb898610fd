#include "ui/atspi/snapshot.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>
#include <unordered_set>

namespace mirn::ui::atspi {
namespace {

// Whether a text ends in a mark a sentence ends with: another mark after it would be read out.
bool ends_a_sentence(std::string_view text) {
    for (const std::string_view mark : {".", "!", "?", ":", "\u2026"}) {
        if (text.ends_with(mark)) return true;
    }
    return false;
}

bool has_action(const mirn::toolkit::AccessibilityNode& node, mirn::toolkit::WidgetAction action) {
    return std::ranges::find(node.actions, action) != node.actions.end();
}

// Object path elements take letters, digits and '_' only: anything else is written as its
// byte in hex after an '_'.
std::string path_safe(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9')) {
            out.push_back(c);
        } else {
            out.push_back('_');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xf]);
        }
    }
    return out;
}

void count_ids(const accessibility::TreeNode& tree,
               std::unordered_map<std::string_view, int>& counts) {
    if (tree.node.id) ++counts[*tree.node.id];
    for (const auto& child : tree.children) count_ids(child, counts);
}

bool contains(const mirn::toolkit::Rect& r, double x, double y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

void set(std::array<std::uint32_t, 2>& words, AtState state) {
    const auto bit = static_cast<std::uint32_t>(state);
    words[bit / 32] |= 1u << (bit % 32);
}

bool expanded(const mirn::toolkit::AccessibilityNode& node) {
    return has_action(node, mirn::toolkit::WidgetAction::Collapse);
}

bool expandable(const mirn::toolkit::AccessibilityNode& node) {
    return expanded(node) || has_action(node, mirn::toolkit::WidgetAction::Expand);
}

void state_change(std::vector<Event>& out, const std::string& key, std::string_view state,
                  bool on) {
    out.push_back(Event{
        key, kObjectEvents, "StateChanged", std::string(state), on ? 1 : 0, 0, {}, {}, false});
}

void property_change(std::vector<Event>& out, const std::string& key, std::string_view property,
                     std::string text) {
    out.push_back(Event{key,
                        kObjectEvents,
                        "PropertyChange",
                        std::string(property),
                        0,
                        0,
                        std::move(text),
                        {},
                        false});
}

// What was typed or erased between two texts of an input, as the part that went and the part
// that came between the parts both share, then the caret after what came (the caret rests at
// the end of the edit).
void text_change(std::vector<Event>& out, const std::string& key, const std::string& before,
                 const std::string& after) {
    const auto inside_character = [](const std::string& text, std::size_t i) {
        return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80;
    };
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    // Never split a character.
    while (head > 0 && (inside_character(before, head) || inside_character(after, head))) --head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
        ++tail;
    }
    while (tail > 0 && (inside_character(before, before.size() - tail) ||
                        inside_character(after, after.size() - tail))) {
        --tail;
    }
    const std::string gone = before.substr(head, before.size() - head - tail);
    const std::string came = after.substr(head, after.size() - head - tail);
    const auto at = static_cast<std::int32_t>(character_count(std::string_view(after).substr(0, head)));
    if (!gone.empty()) {
        out.push_back(Event{key, kObjectEvents, "TextChanged", "delete", at,
                            static_cast<std::int32_t>(character_count(gone)), gone, {}, false});
    }
    if (!came.empty()) {
        out.push_back(Event{key, kObjectEvents, "TextChanged", "insert", at,
                            static_cast<std::int32_t>(character_count(came)), came, {}, false});
    }
    const auto caret = at + static_cast<std::int32_t>(character_count(came));
    out.push_back(Event{key, kObjectEvents, "TextCaretMoved", {}, caret, 0, {}, {}, false});
}

// The option the keyboard is on in an expanded combo box's list (the selected item of the list
// below it); -1 for a node that is no expanded combo box.
int current_option(const Snapshot& snapshot, int index) {
    const SnapshotNode& combo = snapshot.at(index);
    if (combo.node.role != mirn::toolkit::Role::ComboBox || !expanded(combo.node)) return -1;
    for (const int list : combo.children) {
        if (snapshot.at(list).node.role != mirn::toolkit::Role::List) continue;
        for (const int item : snapshot.at(list).children) {
            if (snapshot.at(item).selected) return item;
        }
    }
    return -1;
}

}  // namespace

Snapshot::Snapshot(std::span<const accessibility::TreeNode> roots, bool window_active) {
    std::unordered_map<std::string_view, int> counts;
    for (const auto& root : roots) count_ids(root, counts);
    // Keys are decided while `roots` is alive; the counts point into it.
    std::unordered_set<std::string_view> unique_ids;
    for (const auto& [id, count] : counts) {
        if (count == 1) unique_ids.emplace(id);
    }
    int index = 0;
    for (const auto& root : roots) {
        std::string position = "p" + std::to_string(index);
        top_.push_back(add(root, -1, index++, std::move(position), unique_ids));
    }
    for (const int top : top_) nodes_[static_cast<std::size_t>(top)].active = window_active;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        by_key_.emplace(nodes_[i].key, static_cast<int>(i));
    }
}

int Snapshot::add(const accessibility::TreeNode& tree, int parent, int index, std::string position,
                  const std::unordered_set<std::string_view>& unique_ids) {
    const int self = static_cast<int>(nodes_.size());
    nodes_.push_back(SnapshotNode{tree.node,
                                  tree.selected,
                                  tree.level,
                                  false,
                                  tree.showing,
                                  {},
                                  parent,
                                  index,
                                  {},
                                  -1,
                                  {},
                                  tree.shown,
                                  tree.item});
    if (tree.described_by_context) describe_with_context(self, tree.context);
    SnapshotNode& node = nodes_.back();
    const std::string role = "r" + std::to_string(static_cast<std::uint32_t>(role_of(node)));
    // A node whose id is its alone is named after it, and the nodes below it by their place
    // under it: a node with another id (a page showing another section) is new, and so is
    // everything in it. "_p" never appears in an escaped id.
    std::string place;
    if (node.node.id && unique_ids.contains(*node.node.id)) {
        place = "i" + path_safe(*node.node.id);
        node.key = role + "_" + place;
        place += "_p";
    } else {
        node.key = role + "_" + position;
        place = position + "_";
    }
    std::vector<int> children;
    children.reserve(tree.children.size());
    int child_index = 0;
    for (const auto& child : tree.children) {
        children.push_back(
            add(child, self, child_index, place + std::to_string(child_index), unique_ids));
        ++child_index;
    }
    nodes_[static_cast<std::size_t>(self)].children = std::move(children);
    return self;
}

void Snapshot::describe_with_context(int self, std::string_view context) {
    // Nodes come in reading order: the nearest text or heading before the control that reads
    // as its context is the one a person sees it by.
    for (int i = self - 1; i >= 0; --i) {
        SnapshotNode& label = nodes_[static_cast<std::size_t>(i)];
        const mirn::toolkit::Role role = label.node.role;
        if ((role == mirn::toolkit::Role::Text || role == mirn::toolkit::Role::Heading) &&
            label.node.label == context) {
            nodes_[static_cast<std::size_t>(self)].described_by = i;
            label.description_for.push_back(self);
            return;
        }
    }
}

int Snapshot::find(std::string_view key) const {
    const auto found = by_key_.find(std::string(key));
    return found == by_key_.end() ? -1 : found->second;
}

int Snapshot::node_at(int index, double x, double y) const {
    // Later siblings are drawn over earlier ones: search them first.
    const std::vector<int>& children = children_of(index);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (const int deeper = node_at(*it, x, y); deeper >= 0) return deeper;
    }
    if (index >= 0 && contains(at(index).node.bounds, x, y)) return index;
    return -1;
}

AtRole role_of(const SnapshotNode& node) {
    switch (node.node.role) {
        case mirn::toolkit::Role::Window:
            return AtRole::Frame;
        case mirn::toolkit::Role::Group:
            return AtRole::Grouping;
        case mirn::toolkit::Role::Heading:
            return AtRole::Heading;
        case mirn::toolkit::Role::Text:
            return AtRole::Label;
        case mirn::toolkit::Role::Image:
            return AtRole::Image;
        case mirn::toolkit::Role::Button:
            return AtRole::PushButton;
        case mirn::toolkit::Role::Toggle:
            return AtRole::ToggleButton;
        case mirn::toolkit::Role::Slider:
            return AtRole::Slider;
        case mirn::toolkit::Role::TextInput:
            return is_secret(node) ? AtRole::PasswordText : AtRole::Entry;
        case mirn::toolkit::Role::ComboBox:
            return AtRole::ComboBox;
        case mirn::toolkit::Role::ProgressBar:
            return AtRole::ProgressBar;
        case mirn::toolkit::Role::List:
            return AtRole::List;
        case mirn::toolkit::Role::ListItem:
            return AtRole::ListItem;
        case mirn::toolkit::Role::ScrollArea:
            return AtRole::ScrollPane;
        case mirn::toolkit::Role::Generic:
            // The window's content answers for the window itself.
            return node.parent < 0 ? AtRole::Frame : AtRole::Panel;
    }
    return AtRole::Unknown;
}

std::string_view role_name_of(AtRole role) {
    switch (role) {
        case AtRole::ComboBox:
            return "combo box";
        case AtRole::Frame:
            return "frame";
        case AtRole::Image:
            return "image";
        case AtRole::Label:
            return "label";
        case AtRole::List:
            return "list";
        case AtRole::ListItem:
            return "list item";
        case AtRole::Panel:
            return "panel";
        case AtRole::PasswordText:
            return "password text";
        case AtRole::ProgressBar:
            return "progress bar";
        case AtRole::PushButton:
            return "push button";
        case AtRole::ScrollPane:
            return "scroll pane";
        case AtRole::Slider:
            return "slider";
        case AtRole::ToggleButton:
            return "toggle button";
        case AtRole::Application:
            return "application";
        case AtRole::Entry:
            return "entry";
        case AtRole::Heading:
            return "heading";
        case AtRole::Grouping:
            return "grouping";
        case AtRole::Unknown:
            break;
    }
    return "unknown";
}

std::array<std::uint32_t, 2> states_of(const SnapshotNode& tree) {
    const mirn::toolkit::AccessibilityNode& node = tree.node;
    std::array<std::uint32_t, 2> words{0, 0};
    set(words, AtState::Visible);
    if (tree.showing) set(words, AtState::Showing);
    if (tree.active) set(words, AtState::Active);
    if (node.enabled) {
        set(words, AtState::Enabled);
        set(words, AtState::Sensitive);
    }
    if (node.focusable) set(words, AtState::Focusable);
    if (node.focused) set(words, AtState::Focused);
    if (node.checked) {
        set(words, AtState::Checkable);
        if (*node.checked) set(words, AtState::Checked);
    }
    if (node.role == mirn::toolkit::Role::ListItem) set(words, AtState::Selectable);
    if (tree.selected) set(words, AtState::Selected);
    // No collapsed state beside expanded: listeners hear only that one change, and a client
    // that keeps states from events would keep a stale "collapsed" beside "expanded".
    if (expandable(node)) {
        set(words, AtState::Expandable);
        if (expanded(node)) set(words, AtState::Expanded);
    }
    if (node.role == mirn::toolkit::Role::TextInput) {
        set(words, AtState::SingleLine);
        if (node.enabled) set(words, AtState::Editable);
    }
    return words;
}

bool is_secret(const SnapshotNode& node) {
    return node.node.role == mirn::toolkit::Role::TextInput && !node.node.value;
}

std::string text_of(const SnapshotNode& node) {
    switch (node.node.role) {
        case mirn::toolkit::Role::TextInput:
            return node.node.value.value_or(std::string());
        case mirn::toolkit::Role::Text:
        case mirn::toolkit::Role::Heading:
            return node.node.label;
        case mirn::toolkit::Role::ComboBox:
            // A reader says the selected option as the combo box's value, and what the box
            // shows when no option is (a position shown as "Automatic").
            return node.shown;
        default:
            return node.node.value.value_or(std::string());
    }
}

std::string description_text(const SnapshotNode& n) {
    std::string description = n.node.description.value_or(std::string());
    if (n.node.role == mirn::toolkit::Role::Button && n.node.value && !n.node.value->empty()) {
        description = description.empty() ? *n.node.value : *n.node.value + ", " + description;
    }
    return description;
}

std::string with_notice(std::string_view notice, std::string_view description) {
    if (notice.empty()) return std::string(description);
    if (description.empty() || notice.find(description) != std::string_view::npos) {
        return std::string(notice);
    }
    return std::string(notice) + (ends_a_sentence(notice) ? " " : ". ") + std::string(description);
}

bool says_already(std::string_view told, std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || ends_a_sentence(text))) {
        text.remove_suffix(text.ends_with("\u2026") ? std::string_view("\u2026").size() : 1);
    }
    return !text.empty() && told.find(text) != std::string_view::npos;
}

std::string value_text(const SnapshotNode& node) {
    if (!node.node.value) return {};
    const std::optional<mirn::toolkit::NumericRange>& range = node.node.range;
    if (!range || range->minimum != 0.0 || range->maximum != 1.0) return *node.node.value;
    double share = 0.0;
    const std::string& text = *node.node.value;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), share);
    if (error != std::errc() || end != text.data() + text.size()) return text;
    return std::to_string(static_cast<int>(std::lround(share * 100.0))) + "%";
}

int character_count(std::string_view text) {
    return static_cast<int>(std::ranges::count_if(
        text, [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

std::size_t byte_offset(std::string_view text, int character) {
    if (character <= 0) return 0;
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) {
            if (seen == character) return i;
            ++seen;
        }
    }
    return text.size();
}

std::string Event::listener_name() const {
    if (interface_name == kWindowEvents) {
        return member == "Activate" ? "window:activate" : "window:deactivate";
    }
    std::string name = interface_name == kFocusEvents ? "focus:" : "object:";
    if (member == "StateChanged") name += "state-changed:";
    if (member == "PropertyChange") name += "property-change:";
    if (member == "ChildrenChanged") name += "children-changed:";
    if (member == "TextChanged") name += "text-changed:";
    if (member == "TextCaretMoved") return name + "text-caret-moved";
    if (member == "Announcement") return name + "announcement";
    if (member == "ActiveDescendantChanged") return name + "active-descendant-changed";
    return name + detail;
}

int focused_node(const Snapshot& snapshot) {
    for (std::size_t i = 0; i < snapshot.nodes().size(); ++i) {
        if (snapshot.nodes()[i].node.focused) return static_cast<int>(i);
    }
    return -1;
}

std::vector<int> notices(const Snapshot& before, const Snapshot& after) {
    constexpr std::size_t kMostNotices = 3;
    const int was = focused_node(before);
    const int now = focused_node(after);
    // The person moved the keyboard from one control to another, both shown: they went
    // elsewhere, and nothing they pressed spoke. The keyboard handed on from a control that went
    // with its answer (a removal done), or held by nothing, hears what came.
    if (was >= 0 && now >= 0 && before.at(was).key != after.at(now).key &&
        after.find(before.at(was).key) >= 0) {
        return {};
    }
    // Texts are compared by what they say, not by where they sit: a status shown above the
    // rest moves every text below it, and none of those is news.
    std::unordered_map<std::string_view, int> said;
    for (const SnapshotNode& text : before.nodes()) {
        if (text.node.role == mirn::toolkit::Role::Text) ++said[text.node.label];
    }
    std::vector<int> out;
    for (std::size_t i = 0; i < after.nodes().size(); ++i) {
        const SnapshotNode& text = after.nodes()[i];
        if (text.node.role != mirn::toolkit::Role::Text || text.node.label.empty()) continue;
        if (auto found = said.find(text.node.label); found != said.end() && found->second > 0) {
            --found->second;
            continue;
        }
        out.push_back(static_cast<int>(i));
    }
    if (out.size() <= kMostNotices) return out;
    // Too much is new to be news, unless it is one item the press made (a provider added, with
    // its fields and buttons): its name is what the press came to, told once.
    std::unordered_set<std::string_view> items_before;
    for (const SnapshotNode& node : before.nodes()) {
        if (!node.item.empty()) items_before.insert(node.item);
    }
    for (const int index : out) {
        const SnapshotNode& text = after.at(index);
        if (!text.item.empty() && text.node.label == text.item &&
            !items_before.contains(text.item)) {
            return {index};
        }
    }
    return {};
}

std::vector<Event> changes(const Snapshot& before, const Snapshot& after) {
    std::vector<Event> out;
    const auto children_keys = [](const Snapshot& s, int index) {
        std::vector<std::string_view> keys;
        for (int child : s.children_of(index)) keys.push_back(s.at(child).key);
        return keys;
    };
    // Children that went, then children that came, for the application and every node that
    // is in both trees.
    const auto compare_children = [&](int old_index, int new_index, const std::string& key) {
        const auto old_keys = children_keys(before, old_index);
        const auto new_keys = children_keys(after, new_index);
        if (old_keys == new_keys) return;
        // A child that went has no object left to name: the event carries the null object,
        // so that no listener asks a node that is gone about itself.
        for (std::size_t i = 0; i < old_keys.size(); ++i) {
            if (std::ranges::find(new_keys, old_keys[i]) == new_keys.end()) {
                out.push_back(Event{key,
                                    kObjectEvents,
                                    "ChildrenChanged",
                                    "remove",
                                    static_cast<std::int32_t>(i),
                                    0,
                                    {},
                                    {},
                                    true});
            }
        }
        for (std::size_t i = 0; i < new_keys.size(); ++i) {
            if (std::ranges::find(old_keys, new_keys[i]) == old_keys.end()) {
                out.push_back(Event{key,
                                    kObjectEvents,
                                    "ChildrenChanged",
                                    "add",
                                    static_cast<std::int32_t>(i),
                                    0,
                                    {},
                                    std::string(new_keys[i]),
                                    true});
            }
        }
    };
    compare_children(-1, -1, {});
    std::vector<Event> reached;
    // The window took the keyboard: what has the focus in it is told again, after the window. A
    // screen reader follows focus only in the window it knows is active, so focus given before
    // (the open section's row, as the window starts) would otherwise never be heard.
    bool activated = false;
    for (std::size_t i = 0; i < after.nodes().size(); ++i) {
        const SnapshotNode& now = after.nodes()[i];
        const int old_index = before.find(now.key);
        if (old_index < 0) {
            if (now.node.focused) {
                state_change(out, now.key, "focused", true);
                out.push_back(Event{now.key, kFocusEvents, "Focus", {}, 0, 0, {}, {}, false});
            }
            continue;
        }
        const SnapshotNode& was = before.at(old_index);
        // The window comes first: a screen reader reads what gains focus in the window it
        // was told is active.
        if (was.active != now.active) {
            out.push_back(Event{now.key,
                                kWindowEvents,
                                now.active ? "Activate" : "Deactivate",
                                {},
                                0,
                                0,
                                now.node.label,
                                {},
                                false});
            state_change(out, now.key, "active", now.active);
            activated = activated || now.active;
        }
        compare_children(old_index, static_cast<int>(i), now.key);
        if (was.node.label != now.node.label) {
            property_change(out, now.key, "accessible-name", now.node.label);
        }
        if (was.node.value != now.node.value && !is_secret(now)) {
            property_change(out, now.key, "accessible-value", now.node.value.value_or(""));
            if (now.node.role == mirn::toolkit::Role::TextInput && !is_secret(was)) {
                text_change(out, now.key, *was.node.value, *now.node.value);
            }
        }
        if (was.node.checked.value_or(false) != now.node.checked.value_or(false)) {
            state_change(out, now.key, "checked", now.node.checked.value_or(false));
        }
        if (was.node.enabled != now.node.enabled) {
            state_change(out, now.key, "enabled", now.node.enabled);
            state_change(out, now.key, "sensitive", now.node.enabled);
        }
        if (expanded(was.node) != expanded(now.node)) {
            state_change(out, now.key, "expanded", expanded(now.node));
        }
        if (was.selected != now.selected) state_change(out, now.key, "selected", now.selected);
        // A shortcut recorder says "Press keys…" as it arms, and its new chord once taken.
        if (now.node.focused && description_text(was) != description_text(now)) {
            property_change(out, now.key, "accessible-description", description_text(now));
        }
        if (was.node.focused != now.node.focused || (now.node.focused && activated)) {
            state_change(out, now.key, "focused", now.node.focused);
            if (now.node.focused) {
                out.push_back(Event{now.key, kFocusEvents, "Focus", {}, 0, 0, {}, {}, false});
            }
        } else if (now.node.focused && expanded(was.node) && !expanded(now.node)) {
            // The list closed: the keyboard, which a screen reader followed into the options,
            // is back on the combo box.
            state_change(out, now.key, "focused", true);
            out.push_back(Event{now.key, kFocusEvents, "Focus", {}, 0, 0, {}, {}, false});
        }
        // The keyboard moves through an open list's options while the combo box keeps the
        // focus: each option it reaches is the combo box's active descendant, told once the
        // options' own states are.
        const int option = now.node.focused ? current_option(after, static_cast<int>(i)) : -1;
        if (option >= 0) {
            const int before_option = current_option(before, old_index);
            if (before_option < 0 || before.at(before_option).key != after.at(option).key) {
                reached.push_back(Event{now.key, kObjectEvents, "ActiveDescendantChanged", {},
                                        after.at(option).index_in_parent, 0, {},
                                        after.at(option).key, true});
            }
        }
    }
    out.insert(out.end(), reached.begin(), reached.end());
    return out;
}

}  // namespace mirn::ui::atspi
