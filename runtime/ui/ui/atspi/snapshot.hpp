#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/accessibility/tree.hpp"
#include "ui/atspi/vocabulary.hpp"

namespace mirn::ui::atspi {

// One node of the tree as the bridge serves it: the node, where it sits, and the key that names
// its object on the bus.
struct SnapshotNode {
    mirn::toolkit::AccessibilityNode node;
    bool selected = false;
    int level = 0;
    // A top-level node (the window itself) while the window has the keyboard.
    bool active = false;
    bool showing = true;
    // The tail of the object path: a node with an id unique in the tree is named after the id
    // (so that it keeps its object while the page around it changes), any other after its
    // position under the nearest such node above it. The role is part of the key, since an
    // object keeps its interfaces.
    std::string key;
    int parent = -1;  // -1: a top-level node, whose parent is the application
    int index_in_parent = 0;
    std::vector<int> children;
    // A control told apart from others of its name by the text or heading before it is
    // described by that node (-1: by none), which describes the controls it tells apart. Not
    // labelled by it: a reader would say the label in place of the control's own name.
    int described_by = -1;
    std::vector<int> description_for;
    // What a closed combo box shows (its choice, else its prompt).
    std::string shown{};
    // The item whose block the node sits in (accessibility::TreeNode::item); empty outside any.
    std::string item{};
};

// The accessibility tree at one moment, flattened, with a look-up by key.
class Snapshot {
  public:
    Snapshot() = default;
    // `window_active`: the window has the keyboard, so its top-level nodes are active.
    explicit Snapshot(std::span<const accessibility::TreeNode> roots, bool window_active = false);

    const std::vector<SnapshotNode>& nodes() const { return nodes_; }
    const std::vector<int>& top() const { return top_; }
    // -1 when no node has the key.
    int find(std::string_view key) const;
    // The children of a node, or the top-level nodes for -1.
    const std::vector<int>& children_of(int index) const {
        return index < 0 ? top_ : nodes_[static_cast<std::size_t>(index)].children;
    }
    // The deepest node under `index` (or anywhere, for -1) whose bounds hold the point, in
    // window units; -1 when none.
    int node_at(int index, double x, double y) const;
    const SnapshotNode& at(int index) const { return nodes_[static_cast<std::size_t>(index)]; }

  private:
    int add(const accessibility::TreeNode& tree, int parent, int index, std::string position,
            const std::unordered_set<std::string_view>& unique_ids);
    void describe_with_context(int self, std::string_view context);

    std::vector<SnapshotNode> nodes_;
    std::vector<int> top_;
    std::unordered_map<std::string, int> by_key_;
};

AtRole role_of(const SnapshotNode& node);
std::string_view role_name_of(AtRole role);
// The two words of the state set.
std::array<std::uint32_t, 2> states_of(const SnapshotNode& node);
// A text input that keeps its text to itself: the tree gives it no value.
bool is_secret(const SnapshotNode& node);
// What the text interface reads: a text's or heading's words, an input's contents, what a
// combo box shows. Never a secret input's text: it reads as empty, whatever its length.
std::string text_of(const SnapshotNode& node);
// What the node's description reads: its own, after the value of a button that carries one (a
// button has no value interface, so a shortcut's chord, or its prompt while it records, is said
// there).
std::string description_text(const SnapshotNode& node);
// A notice told to a control joined to the control's own description, each sentence ending in
// one mark: ". " between them, or a space after a notice that ends in its own (". … ! ?").
// The description is left out when the notice already says it.
std::string with_notice(std::string_view notice, std::string_view description);
// Whether `told` says `text` already, whatever marks end either (a status that repeats the
// answer before it: "Connected to Cafe" after "Connected to Cafe.").
bool says_already(std::string_view told, std::string_view text);
// A value as a person reads it: a share of a whole (a range from 0 to 1) as a percentage
// ("40%"), any other value as it is given. Empty for a node without a value.
std::string value_text(const SnapshotNode& node);
// The number of characters (code points) in UTF-8 text, and the byte offset of a character.
int character_count(std::string_view text);
std::size_t byte_offset(std::string_view text, int character);

// One event a screen reader may follow, raised on the object `key` (empty: the application).
struct Event {
    std::string key;
    std::string_view interface_name = kObjectEvents;
    // "StateChanged", "PropertyChange", "ChildrenChanged", "Focus", "Activate", "Deactivate"
    std::string_view member;
    std::string detail;  // "checked", "accessible-name", "add", ...
    std::int32_t detail1 = 0;
    std::int32_t detail2 = 0;
    // The event's value: text, or a reference to the object `child_key` (the null object when
    // empty: a child that went).
    std::string text;
    std::string child_key;
    bool has_child = false;
    // "object:state-changed:checked", "window:activate": what listeners register for.
    std::string listener_name() const;
};

// Texts a person should hear after acting on a control: texts that appeared or changed (a
// status, an error) while the same node stayed focused, or while the keyboard went on from a
// control that went (or nothing held it); none when the person moved it between two shown
// controls. A turn that changed more than a few texts rebuilt the page rather than reported
// something: none then. Indices into `after`.
std::vector<int> notices(const Snapshot& before, const Snapshot& after);
// The focused node, or -1.
int focused_node(const Snapshot& snapshot);

// The events that lead from one tree to the next: nodes that appeared or went (as changes of
// their parent's children), the window taking or losing the keyboard, changed states, names and
// values, and a node that took focus.
std::vector<Event> changes(const Snapshot& before, const Snapshot& after);

}  // namespace mirn::ui::atspi
