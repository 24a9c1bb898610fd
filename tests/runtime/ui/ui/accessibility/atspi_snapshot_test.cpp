/*
 * Exercises the AT-SPI mirror of the accessibility tree. Snapshot turns TreeNode trees into keyed
 * SnapshotNodes with roles, states and text. changes() compares two snapshots and yields the
 * events a screen reader listens for, notices() picks the texts that answer a press, and Listeners
 * decides which events a client registered for. Trees come from the page and theme_list builders,
 * whose flags vary one control at a time. The second Snapshot argument says whether the window
 * holds the keyboard. Events are compared as a listener name plus either their text or detail1.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/atspi/listeners.hpp"
#include "ui/atspi/snapshot.hpp"

namespace mirn::ui::atspi {
namespace {

using accessibility::TreeNode;
using mirn::toolkit::Role;
using mirn::toolkit::WidgetAction;

// Builds a childless TreeNode with only role, label and optional id set. Every other field keeps
// its default, so tests set focus, value or actions afterwards.
TreeNode leaf(Role role, std::string label, std::optional<std::string> id = std::nullopt) {
    TreeNode out;
    out.node.role = role;
    out.node.label = std::move(label);
    out.node.id = std::move(id);
    return out;
}

// The window's content over a sidebar row, a heading and a card's switch, a list and a field.
std::vector<TreeNode> page(bool checked, bool focused_switch, bool list_open) {
    // Children sit at fixed indices the tests rely on: 0 row, 1 heading, 2 switch, 3 list, 4
    // secret input, 5 plain input, and 6 and 7 two identical texts. The list's open state is
    // carried only by offering Collapse instead of Expand.
    TreeNode root = leaf(Role::Generic, "Settings", "settings.root");
    TreeNode row = leaf(Role::ListItem, "Bluetooth", "settings.section:bluetooth#open");
    row.node.actions = {WidgetAction::Click};
    TreeNode toggle = leaf(Role::Toggle, "Automatic suspend", "settings.power.auto_suspend");
    toggle.node.checked = checked;
    toggle.node.focusable = true;
    toggle.node.focused = focused_switch;
    TreeNode list = leaf(Role::ComboBox, "Blank screen", "settings.power.blank");
    list.node.actions = {WidgetAction::SetValue,
                         list_open ? WidgetAction::Collapse : WidgetAction::Expand};
    TreeNode secret = leaf(Role::TextInput, "Password", "settings.network.password");
    TreeNode plain = leaf(Role::TextInput, "Server URL", "settings.accounts.server");
    plain.node.value = "https://dav.example";
    TreeNode heading = leaf(Role::Heading, "Power");
    heading.level = 1;
    // The two "same" texts have no ids, so only their positions can tell their keys apart.
    root.children = {row,
                     heading,
                     toggle,
                     list,
                     secret,
                     plain,
                     leaf(Role::Text, "same"),
                     leaf(Role::Text, "same")};
    return {root};
}

// The expected keys are literal strings, so any change to how keys are built shows up here first.
TEST(AtspiSnapshot, NodesAreKeyedByTheirOwnIdElseByPosition) {
    const Snapshot snap(page(false, false, false));
    ASSERT_EQ(snap.top().size(), 1u);
    const SnapshotNode& root = snap.at(snap.top()[0]);
    EXPECT_EQ(role_of(root), AtRole::Frame);
    ASSERT_EQ(root.children.size(), 8u);
    const auto key_of = [&](int i) {
        return snap.at(root.children[static_cast<std::size_t>(i)]).key;
    };
    EXPECT_EQ(root.key, "r23_isettings_2eroot");
    EXPECT_EQ(key_of(0), "r32_isettings_2esection_3abluetooth_23open");
    // Nodes without an id of their own are placed under the nearest node that has one.
    EXPECT_EQ(key_of(1), "r83_isettings_2eroot_p1");
    EXPECT_EQ(key_of(6), "r29_isettings_2eroot_p6");
    // The two "same" texts differ only by position, 6 and 7, and their keys must not collide.
    EXPECT_NE(key_of(6), key_of(7));
    // Under a node with another id (a page showing another section) every node is new.
    std::vector<TreeNode> other = page(false, false, false);
    // Changing the root's id changes the key of every node that borrowed it, so a key taken from
    // the first snapshot is not found in the second.
    other[0].node.id = "settings.other";
    const Snapshot replaced(other);
    const SnapshotNode& other_root = replaced.at(replaced.top()[0]);
    EXPECT_EQ(replaced.find(key_of(6)), -1);
    EXPECT_EQ(replaced.at(other_root.children[6]).key, "r29_isettings_2eother_p6");
    // find maps a key back to the node's index in the snapshot. Each node also records its
    // parent's index and its position among its siblings.
    EXPECT_EQ(snap.find(key_of(2)), root.children[2]);
    EXPECT_EQ(snap.at(root.children[2]).parent, snap.top()[0]);
    EXPECT_EQ(snap.at(root.children[2]).index_in_parent, 2);
    EXPECT_EQ(snap.find("r62_nothing"), -1);
}

TEST(AtspiSnapshot, RolesStatesAndTextFollowTheNode) {
    const Snapshot snap(page(true, true, true));
    const auto& children = snap.at(snap.top()[0]).children;
    // states_of returns the state set as 32-bit words: state n lives in word n / 32 at bit n % 32.
    // State 35, for example, would be word 1, bit 3.
    const auto has = [](const SnapshotNode& n, AtState state) {
        const auto bit = static_cast<std::uint32_t>(state);
        return (states_of(n)[bit / 32] >> (bit % 32) & 1u) != 0;
    };
    const SnapshotNode& toggle = snap.at(children[2]);
    EXPECT_EQ(role_of(toggle), AtRole::ToggleButton);
    EXPECT_TRUE(has(toggle, AtState::Checkable));
    EXPECT_TRUE(has(toggle, AtState::Checked));
    EXPECT_TRUE(has(toggle, AtState::Focused));
    EXPECT_TRUE(has(toggle, AtState::Enabled));
    const SnapshotNode& list = snap.at(children[3]);
    // The list's expanded state follows from the Collapse action alone, since page(…, true) sets
    // no other field on it.
    EXPECT_TRUE(has(list, AtState::Expandable));
    EXPECT_TRUE(has(list, AtState::Expanded));
    EXPECT_FALSE(has(list, AtState::Checkable));

    // A secret input is a password text whose text reads as empty, whatever it holds.
    const SnapshotNode& secret = snap.at(children[4]);
    EXPECT_EQ(role_of(secret), AtRole::PasswordText);
    EXPECT_EQ(text_of(secret), "");
    const SnapshotNode& plain = snap.at(children[5]);
    EXPECT_EQ(role_of(plain), AtRole::Entry);
    EXPECT_EQ(text_of(plain), "https://dav.example");
    EXPECT_EQ(role_of(snap.at(children[1])), AtRole::Heading);
    EXPECT_EQ(text_of(snap.at(children[1])), "Power");
}

// "Kön é" is 7 bytes but 5 code points, because ö and é take two bytes each. Offset 2 ends after
// "Kö", at byte 3. Offset 9 lies past the end and yields 7, the full byte length.
TEST(AtspiSnapshot, CharacterOffsetsCountCodePoints) {
    EXPECT_EQ(character_count("Kön é"), 5);
    EXPECT_EQ(byte_offset("Kön é", 2), 3u);
    EXPECT_EQ(byte_offset("Kön é", 9), 7u);
}

TEST(AtspiSnapshot, ChangesAreTheEventsAScreenReaderFollows) {
    struct Case {
        const char* name;
        std::vector<TreeNode> before;
        std::vector<TreeNode> after;
        std::vector<std::string> expected;  // listener name and value
    };
    std::vector<TreeNode> renamed = page(false, false, false);
    renamed[0].children[2].node.label = "Suspend when idle";
    std::vector<TreeNode> rebuilt = page(false, false, false);
    rebuilt[0].children.pop_back();
    rebuilt[0].children.push_back(leaf(Role::Button, "Refresh", "settings.power.refresh"));
    std::vector<TreeNode> typed = page(false, false, false);
    typed[0].children[5].node.value = "https://dav.example/x";
    // Setting the label to the value it already has must produce no event.
    typed[0].children[4].node.label = "Password";
    // The window showing one section's page, then another's: the same shape, other names.
    const auto shown = [](const char* section, const char* name) {
        TreeNode window = leaf(Role::Generic, "Settings", "settings.app");
        TreeNode view = leaf(Role::Generic, "", std::string("settings.page:") + section);
        view.children = {leaf(Role::Heading, name), leaf(Role::Text, name + std::string(" status"))};
        window.children = {leaf(Role::TextInput, "Search", "settings.search"), view};
        return std::vector<TreeNode>{window};
    };
    const Case cases[] = {
        {"nothing changed", page(false, false, false), page(false, false, false), {}},
        {"another section's page opened",
         shown("network", "Network"),
         shown("sound", "Sound"),
         {"object:children-changed:remove 1", "object:children-changed:add 1"}},
        {"a switch turned on",
         page(false, false, false),
         page(true, false, false),
         {"object:state-changed:checked 1"}},
        {"a switch took focus",
         page(false, false, false),
         page(false, true, false),
         {"object:state-changed:focused 1", "focus: 0"}},
        {"a list opened",
         page(false, false, false),
         page(false, false, true),
         {"object:state-changed:expanded 1"}},
        {"a name changed",
         page(false, false, false),
         renamed,
         {"object:property-change:accessible-name Suspend when idle"}},
        {"a value changed",
         page(false, false, false),
         typed,
         {"object:property-change:accessible-value https://dav.example/x",
          "object:text-changed:insert /x", "object:text-caret-moved 21"}},
        {"the page was rebuilt",
         page(false, false, false),
         rebuilt,
         {"object:children-changed:remove 7", "object:children-changed:add 7"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        const Snapshot after(c.after);
        for (const Event& event : changes(Snapshot(c.before), after)) {
            // Events carrying text are shown by it and the others by detail1, which gives strings
            // such as "focus: 0".
            got.push_back(event.listener_name() + " " +
                          (event.text.empty() ? std::to_string(event.detail1) : event.text));
            // A listener asks what an event names about itself: never a node that is gone.
            EXPECT_TRUE(event.key.empty() || after.find(event.key) >= 0)
                << c.name << ": " << event.key;
            EXPECT_TRUE(event.child_key.empty() || after.find(event.child_key) >= 0)
                << c.name << ": " << event.listener_name() << " names " << event.child_key;
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// A focused combo box whose list is closed (`highlight` none) or open with the keyboard on an
// option.
std::vector<TreeNode> theme_list(std::optional<std::size_t> highlight) {
    TreeNode combo = leaf(Role::ComboBox, "Theme", "appearance.theme");
    combo.node.value = "Dark";
    combo.node.focusable = true;
    combo.node.focused = true;
    combo.node.actions = {WidgetAction::SetValue,
                          highlight ? WidgetAction::Collapse : WidgetAction::Expand};
    TreeNode list = leaf(Role::List, "Theme");
    for (const char* name : {"Dark", "Light", "Nord"}) {
        list.children.push_back(leaf(Role::ListItem, name));
    }
    // value_or(0) keeps option 0 selected while the list is closed, so opening it changes no
    // selection; only a move to another option does.
    list.children[highlight.value_or(0)].selected = true;
    combo.children = {list};
    return {combo};
}

// Opening reports expanded and makes the selected option the active descendant. Moving reports the
// old option deselected, then the new one selected, then the new active descendant. Closing
// reports the collapse first, then focus heard again on the combo box, then the selection going
// back to option 0.
TEST(AtspiSnapshot, AnOpenListIsExpandedAndEachOptionReachedIsTheActiveDescendant) {
    const auto has = [](const Snapshot& snap, AtState state) {
        const auto bit = static_cast<std::uint32_t>(state);
        return (states_of(snap.at(snap.top()[0]))[bit / 32] >> (bit % 32) & 1u) != 0;
    };
    const Snapshot closed(theme_list(std::nullopt));
    const Snapshot open(theme_list(0));
    const Snapshot down(theme_list(1));
    EXPECT_TRUE(has(closed, AtState::Expandable));
    EXPECT_FALSE(has(closed, AtState::Expanded));
    EXPECT_TRUE(has(open, AtState::Expanded));
    // Never both: a client that follows the expanded event alone would keep a stale one.
    EXPECT_FALSE(has(open, AtState::Collapsed));

    const auto events = [](const Snapshot& before, const Snapshot& after) {
        std::vector<std::string> out;
        for (const Event& event : changes(before, after)) {
            std::string line = event.listener_name() + " " + std::to_string(event.detail1);
            // has_child events name the option by child_key, which is looked up in the later
            // snapshot to print its label.
            if (event.has_child) line += " " + after.at(after.find(event.child_key)).node.label;
            out.push_back(line);
        }
        return out;
    };
    EXPECT_EQ(events(closed, open),
              (std::vector<std::string>{"object:state-changed:expanded 1",
                                        "object:active-descendant-changed 0 Dark"}));
    EXPECT_EQ(events(open, down),
              (std::vector<std::string>{"object:state-changed:selected 0",
                                        "object:state-changed:selected 1",
                                        "object:active-descendant-changed 1 Light"}));
    // Closed, the keyboard is heard back on the combo box.
    EXPECT_EQ(events(down, closed),
              (std::vector<std::string>{"object:state-changed:expanded 0",
                                        "object:state-changed:focused 1", "focus: 0",
                                        "object:state-changed:selected 1",
                                        "object:state-changed:selected 0"}));
}

// A description change is reported only for the focused node, and it comes after the value change
// that came with it.
TEST(AtspiSnapshot, AFocusedControlWhoseDescriptionChangesSaysSo) {
    std::vector<TreeNode> before{leaf(Role::TextInput, "Search settings", "settings.search")};
    before[0].node.value = "blu";
    before[0].node.focused = true;
    std::vector<TreeNode> after = before;
    after[0].node.value = "blue";
    after[0].node.description = "1 result";
    std::vector<std::string> got;
    for (const Event& event : changes(Snapshot(before), Snapshot(after))) {
        // Only PropertyChange events are kept, which drops the text and caret events the value
        // edit may also bring.
        if (event.member == "PropertyChange") got.push_back(event.detail + " " + event.text);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"accessible-value blue",
                                             "accessible-description 1 result"}));
    // Not focused, a changed description is no news.
    before[0].node.focused = after[0].node.focused = false;
    after[0].node.value = before[0].node.value;
    // With focus off and the value restored, only the description differs, and that yields no
    // event at all.
    EXPECT_TRUE(changes(Snapshot(before), Snapshot(after)).empty());
}

// The listener name and value of each event, as the cases above state them.
std::vector<std::string> told(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const Event& event : events) {
        out.push_back(event.listener_name() + " " +
                      (event.text.empty() ? std::to_string(event.detail1) : event.text));
    }
    return out;
}

// Activation is told as window:activate and the Active state, before any focus inside the window.
// Deactivation tells only the window's two events and nothing about focus.
TEST(AtspiSnapshot, TheWindowTakingTheKeyboardIsToldBeforeWhatHasFocusInIt) {
    const Snapshot away(page(false, false, false), false);
    const Snapshot back(page(false, true, false), true);
    const SnapshotNode& frame = back.at(back.top()[0]);
    const auto bit = static_cast<std::uint32_t>(AtState::Active);
    // The frame carries Active only when its snapshot was built with true.
    EXPECT_NE(states_of(frame)[bit / 32] & (1u << (bit % 32)), 0u);
    EXPECT_EQ(states_of(away.at(away.top()[0]))[bit / 32] & (1u << (bit % 32)), 0u);
    // Only the window is active, not what it holds.
    EXPECT_EQ(states_of(back.at(frame.children[2]))[bit / 32] & (1u << (bit % 32)), 0u);

    EXPECT_EQ(told(changes(away, back)),
              (std::vector<std::string>{"window:activate Settings", "object:state-changed:active 1",
                                        "object:state-changed:focused 1", "focus: 0"}));
    EXPECT_EQ(told(changes(back, Snapshot(page(false, true, false), false))),
              (std::vector<std::string>{"window:deactivate Settings",
                                        "object:state-changed:active 0"}));
    // The focus was given before the window took the keyboard (the open section's row as the
    // window starts): it is told again, after the window, for a reader to hear it there.
    const Snapshot starting(page(false, true, false), false);
    EXPECT_EQ(told(changes(starting, back)),
              (std::vector<std::string>{"window:activate Settings", "object:state-changed:active 1",
                                        "object:state-changed:focused 1", "focus: 0"}));
}

// For a push button, the value change is followed by a description change that puts the value
// first, then ", ", then the node's own description.
TEST(AtspiSnapshot, AShortcutRecorderSaysItsPromptAsItArmsAndItsChordOnceTaken) {
    TreeNode recorder = leaf(Role::Button, "Open search", "shortcuts.search");
    recorder.node.focusable = true;
    recorder.node.focused = true;
    recorder.node.value = "Super+S";
    recorder.node.description = "System";
    std::vector<TreeNode> before{recorder};
    std::vector<TreeNode> armed{recorder};
    armed[0].node.value = "Press keys\u2026";
    std::vector<TreeNode> taken{recorder};
    taken[0].node.value = "Ctrl+Alt+F";
    // A reader ignores the value of a push button; its description it reads as it changes.
    EXPECT_EQ(told(changes(Snapshot(before), Snapshot(armed))),
              (std::vector<std::string>{
                  "object:property-change:accessible-value Press keys\u2026",
                  "object:property-change:accessible-description Press keys\u2026, System"}));
    EXPECT_EQ(told(changes(Snapshot(armed), Snapshot(taken))),
              (std::vector<std::string>{
                  "object:property-change:accessible-value Ctrl+Alt+F",
                  "object:property-change:accessible-description Ctrl+Alt+F, System"}));
}

// with_notice puts the notice before the description. A notice without final punctuation gets a
// period and a space, while one ending in a period or an ellipsis gets just a space. A notice that
// already contains the description stands alone, and an empty side leaves the other as it is.
TEST(AtspiSnapshot, ANoticeJoinsTheDescriptionWithOneMarkAndSaysNothingTwice) {
    struct Case {
        const char* notice;
        const char* description;
        const char* expected;
    };
    const Case cases[] = {
        {"Saved", "Office", "Saved. Office"},
        {"Printer refused the job.", "DIRECT-7F-Office LaserJet",
         "Printer refused the job. DIRECT-7F-Office LaserJet"},
        {"Connecting to Cafe\u2026", "Attic", "Connecting to Cafe\u2026 Attic"},
        // The notice names the control's item already.
        {"Connected to Harbour Guest", "Harbour Guest", "Connected to Harbour Guest"},
        {"Light", "", "Light"},
        {"", "Office", "Office"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_notice(c.notice, c.description), c.expected) << c.notice;
    }
    // A status that repeats the answer told before it is no news.
    EXPECT_TRUE(says_already("Connected to Harbour Guest.", "Connected to Harbour Guest"));
    EXPECT_TRUE(says_already("Connected to Harbour Guest", "Connected to Harbour Guest."));
    // says_already holds when the two texts match apart from a final period, or when the first
    // begins with the second. It is false for an empty first text and for a second text that is
    // only a period.
    EXPECT_TRUE(says_already("Joining\u2026 Office", "Joining\u2026"));
    EXPECT_FALSE(says_already("Connecting to Harbour Guest\u2026", "Connected to Harbour Guest"));
    EXPECT_FALSE(says_already("", "Saved"));
    EXPECT_FALSE(says_already("Saved", "."));
}

// Edits are found by whole characters, not bytes: é and è share their first byte, yet they are
// told as one character deleted and another inserted. The caret is given in code points after the
// change, so "ac" to "abc" inserts b and puts the caret at 2.
TEST(AtspiSnapshot, EditsOfAnInputAreToldAsTextChangesAndTheCaret) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::optional<std::string> after;
        std::vector<std::string> expected;  // after the value's own change
    };
    const Case cases[] = {
        {"typed at the end", "ab", "abc", {"object:text-changed:insert c", "object:text-caret-moved 3"}},
        {"typed in the middle", "ac", "abc", {"object:text-changed:insert b", "object:text-caret-moved 2"}},
        {"erased", "abc", "ab", {"object:text-changed:delete c", "object:text-caret-moved 2"}},
        {"a character of two bytes erased", "Kön", "Kn",
         {"object:text-changed:delete ö", "object:text-caret-moved 1"}},
        {"one character replaced by another sharing its first byte", "é", "è",
         {"object:text-changed:delete é", "object:text-changed:insert è",
          "object:text-caret-moved 1"}},
        {"all replaced", "abc", "xyz",
         {"object:text-changed:delete abc", "object:text-changed:insert xyz",
          "object:text-caret-moved 3"}},
        // A secret field tells nothing of what was typed into it.
        {"secret", std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        std::vector<TreeNode> before = page(false, false, false);
        std::vector<TreeNode> after = page(false, false, false);
        before[0].children[5].node.value = c.before;
        after[0].children[5].node.value = c.after;
        std::vector<std::string> got = told(changes(Snapshot(before), Snapshot(after)));
        // In the secret case both values are absent, nothing changed, and got is already empty.
        if (!got.empty()) got.erase(got.begin());  // the value's own change
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// notices returns the indices, in the later snapshot, of the texts it treats as the answer to a
// press.
TEST(AtspiSnapshot, TextsThatAPressBroughtAreNotices) {
    std::vector<TreeNode> before = page(false, true, false);
    std::vector<TreeNode> after = page(true, true, false);
    // Only this text changes along with the switch, so it is the one notice.
    after[0].children[6].node.label = "Automatic suspend is off";
    std::vector<int> heard = notices(Snapshot(before), Snapshot(after));
    const Snapshot shown(after);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(shown.at(heard[0]).node.label, "Automatic suspend is off");

    // A status shown above the rest moves every text below it; only the status is news.
    std::vector<TreeNode> above = page(false, true, false);
    // Inserting at index 2 moves both "same" texts to new positions and so gives them new keys,
    // yet only the inserted text counts.
    above[0].children.insert(above[0].children.begin() + 2,
                             leaf(Role::Text, "Bluetooth could not be turned on"));
    heard = notices(Snapshot(before), Snapshot(above));
    const Snapshot moved(above);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(moved.at(heard[0]).node.label, "Bluetooth could not be turned on");

    // The focus moved between two shown controls: the person went elsewhere, nothing they
    // pressed spoke.
    std::vector<TreeNode> elsewhere = page(false, false, false);
    elsewhere[0].children[3].node.focused = true;
    EXPECT_TRUE(notices(Snapshot(elsewhere), Snapshot(after)).empty());
    // The control that was pressed went with its answer, and the keyboard went on: the answer
    // is news; so it is when nothing holds the keyboard.
    std::vector<TreeNode> removed = page(false, false, false);
    removed[0].children[3].node.focused = true;
    std::vector<TreeNode> handed_on = page(false, true, false);
    // Erasing index 3 removes the focused list, and the switch at index 2 holds the keyboard
    // afterwards.
    handed_on[0].children.erase(handed_on[0].children.begin() + 3);
    handed_on[0].children.push_back(leaf(Role::Text, "Removed Blank screen."));
    heard = notices(Snapshot(removed), Snapshot(handed_on));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(Snapshot(handed_on).at(heard[0]).node.label, "Removed Blank screen.");
    // With nothing focused afterwards, the same change still yields the one notice.
    handed_on[0].children[2].node.focused = false;
    EXPECT_EQ(notices(Snapshot(removed), Snapshot(handed_on)).size(), 1u);
    // A page whose texts all changed was rebuilt, not answering a press.
    std::vector<TreeNode> rebuilt = page(true, true, false);
    // Four new texts arriving at once, on top of the changed switch, make notices report nothing.
    for (int i = 0; i < 4; ++i) {
        rebuilt[0].children.push_back(leaf(Role::Text, "row " + std::to_string(i)));
    }
    EXPECT_TRUE(notices(Snapshot(before), Snapshot(rebuilt)).empty());

    // A press that made a whole item (a provider added, with its fields) is told by the
    // item's name, once; an item that was there already is no news.
    const auto with_provider = [&](const std::string& name) {
        // Each provider line carries the item name. Of the four new texts, only the one whose
        // label equals that name is heard.
        std::vector<TreeNode> made = page(true, true, false);
        for (const std::string& text : {name, std::string("Hosted provider"),
                                        std::string("Protocol"), std::string("No API key stored.")}) {
            TreeNode line = leaf(Role::Text, text);
            line.item = name;
            made[0].children.push_back(std::move(line));
        }
        return made;
    };
    const std::vector<TreeNode> added = with_provider("OpenAI-compatible");
    heard = notices(Snapshot(before), Snapshot(added));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(Snapshot(added).at(heard[0]).node.label, "OpenAI-compatible");
    std::vector<TreeNode> known = page(true, true, false);
    TreeNode other = leaf(Role::Text, "Anthropic");
    other.item = "OpenAI-compatible";
    known[0].children.push_back(std::move(other));
    // A text tagged with the same item in the earlier snapshot makes the item known already, so
    // its appearing again is no news.
    EXPECT_TRUE(notices(Snapshot(known), Snapshot(added)).empty());
}

// A slider ranging from 0 to 1 shows its value as a percentage, so 0.4 becomes "40%". A 0 to 100
// range shows the value as given, and a missing value shows as empty.
TEST(AtspiSnapshot, AShareOfAWholeReadsAsAPercentage) {
    SnapshotNode slider;
    slider.node.role = Role::Slider;
    slider.node.range = mirn::toolkit::NumericRange{0.0, 1.0, 0.01};
    slider.node.value = "0.4";
    EXPECT_EQ(value_text(slider), "40%");
    slider.node.range = mirn::toolkit::NumericRange{0.0, 100.0, 1.0};
    slider.node.value = "40";
    EXPECT_EQ(value_text(slider), "40");
    slider.node.value.reset();
    EXPECT_EQ(value_text(slider), "");
}

// A registration matches an event when it equals it, or when it ends in a colon and the event
// begins with it. "object:state", lacking the colon, matches nothing longer. A capitalised
// registration matches the same as its lower-case, hyphenated form.
TEST(AtspiListeners, AnEventIsWantedWhenARegistrationCoversIt) {
    struct Case {
        std::vector<std::string> registered;
        const char* event;
        bool wanted;
    };
    const Case cases[] = {
        {{}, "object:state-changed:checked", false},
        {{"object:state-changed:"}, "object:state-changed:checked", true},
        {{"object:state-changed:checked"}, "object:state-changed:checked", true},
        {{"object:"}, "object:children-changed:add", true},
        {{"object:state-changed:focused"}, "object:state-changed:checked", false},
        {{"object:state"}, "object:state-changed:checked", false},
        {{"focus:"}, "focus:", true},
        {{"Object:StateChanged:Checked"}, "object:state-changed:checked", true},
        {{"Object:StateChanged:"}, "object:state-changed:focused", true},
        {{"Object:PropertyChange:AccessibleName"}, "object:property-change:accessible-name", true},
        {{"window:activate", "focus:"}, "object:property-change:accessible-name", false},
    };
    for (const Case& c : cases) {
        Listeners listeners;
        for (const std::string& event : c.registered) listeners.add(":1.7", event);
        EXPECT_EQ(listeners.wants(c.event), c.wanted) << c.event;
    }
    Listeners once;
    once.add(":1.7", "focus:");
    once.add(":1.7", "focus:");
    // Two adds of the same registration need two removes: after one remove the event is still
    // wanted.
    once.remove(":1.7", "focus:");
    EXPECT_TRUE(once.wants("focus:"));
    // A remove written with different capitalisation still takes away the remaining registration,
    // leaving the set empty.
    once.remove(":1.7", "Focus:");
    EXPECT_TRUE(once.empty());
}

}  // namespace
}  // namespace mirn::ui::atspi
