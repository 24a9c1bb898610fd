// Every answer is heard once: told as one change of the description of whatever holds the
// keyboard, also when it comes with a focus move or with nothing focused, and never again while
// it stands.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/atspi/notice_teller.hpp"
#include "ui/atspi/snapshot.hpp"

namespace mirn::ui::atspi {
namespace {
// Its own names: the test files are compiled together.
namespace notice_teller {

using accessibility::TreeNode;
using mirn::toolkit::Role;

TreeNode node(Role role, std::string label, std::optional<std::string> id = std::nullopt) {
    TreeNode out;
    out.node.role = role;
    out.node.label = std::move(label);
    out.node.id = std::move(id);
    out.node.focusable = role != Role::Text;
    return out;
}

// A window: a sidebar row, a page's theme list and "Forget" button, and the page's texts.
struct Window {
    std::string focused;  // the id of the focused control; empty: none
    bool forget = true;
    bool list_open = false;
    std::string theme_description;
    std::vector<std::string> texts = {"Appearance", "Wi-Fi"};

    Snapshot snapshot() const {
        TreeNode root = node(Role::Generic, "Settings", "settings.root");
        std::vector<TreeNode> controls;
        controls.push_back(node(Role::ListItem, "Network", "row.network"));
        TreeNode theme = node(Role::ComboBox, "Theme", "appearance.theme");
        if (!theme_description.empty()) theme.node.description = theme_description;
        theme.node.actions = {list_open ? mirn::toolkit::WidgetAction::Collapse
                                        : mirn::toolkit::WidgetAction::Expand};
        controls.push_back(theme);
        if (forget) controls.push_back(node(Role::Button, "Forget", "network.forget.Flat 4B"));
        controls.push_back(node(Role::Button, "Connect", "network.connect.Cafe"));
        for (TreeNode& control : controls) {
            control.node.focused = control.node.id == focused;
            root.children.push_back(control);
        }
        for (const std::string& text : texts) root.children.push_back(node(Role::Text, text));
        return Snapshot(std::vector<TreeNode>{root}, true);
    }
};

Window focused_on(std::string id, bool list_open = false) {
    Window window;
    window.focused = std::move(id);
    window.list_open = list_open;
    return window;
}

struct Told {
    std::string key;
    std::string text;
};

// The description changes among the events, and how many focus events there were.
std::vector<Told> descriptions(const std::vector<Event>& events) {
    std::vector<Told> out;
    for (const Event& event : events) {
        if (event.detail == "accessible-description") out.push_back({event.key, event.text});
    }
    return out;
}

// One turn from `before` to `after`, as the bridge runs it after a press.
std::vector<Told> turn(NoticeTeller& teller, const Window& before, const Window& after,
                       bool open = true) {
    const Snapshot was = before.snapshot();
    const Snapshot now = after.snapshot();
    std::vector<Event> events = changes(was, now);
    teller.tell(was, now, open, events);
    return descriptions(events);
}

TEST(NoticeTeller, EveryAnswerIsToldOnceToWhatHoldsTheKeyboard) {
    struct Case {
        std::string name;
        Window before;
        Window after;
        std::string holder;  // empty: no answer told
        std::string told;
    };
    Window on_forget = focused_on("network.forget.Flat 4B");
    Window handed_on = on_forget;
    handed_on.forget = false;
    handed_on.focused = "network.connect.Cafe";
    handed_on.texts.push_back("Forgot Flat 4B.");
    Window nobody = handed_on;
    nobody.focused.clear();
    Window list_open = focused_on("appearance.theme", true);
    Window refused = focused_on("appearance.theme");
    refused.texts.push_back("That was not done: the settings are locked.");
    Window described = refused;
    described.theme_description = "Dark";
    Window tabbed = focused_on("row.network");
    Window tabbed_with_text = on_forget;
    tabbed_with_text.texts.push_back("Signal strong");
    const Case cases[] = {
        {"the pressed control went and the keyboard was handed on", on_forget, handed_on,
         "network.connect.Cafe", "Forgot Flat 4B."},
        {"the pressed control went and nothing holds the keyboard: the window hears it",
         on_forget, nobody, "settings.root", "Forgot Flat 4B."},
        {"a refusal as the list closes and the keyboard comes back to it", list_open, refused,
         "appearance.theme", "That was not done: the settings are locked."},
        {"the holder's own description changed with it: one event says both", list_open,
         described, "appearance.theme", "That was not done: the settings are locked. Dark"},
        {"the person moved the keyboard between shown controls", tabbed, tabbed_with_text, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoticeTeller teller;
        const std::vector<Told> told = turn(teller, c.before, c.after);
        if (c.holder.empty()) {
            EXPECT_TRUE(told.empty());
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        const Snapshot shown = c.after.snapshot();
        const int holder = shown.find(told[0].key);
        ASSERT_GE(holder, 0);
        EXPECT_EQ(shown.at(holder).node.id.value_or(""), c.holder);
        EXPECT_EQ(told[0].text, c.told);
    }
}

TEST(NoticeTeller, AnAnswerStandingIsNotToldAgain) {
    NoticeTeller teller;
    Window on_forget = focused_on("network.forget.Flat 4B");
    Window handed_on = on_forget;
    handed_on.forget = false;
    handed_on.focused = "network.connect.Cafe";
    handed_on.texts.push_back("Forgot Flat 4B.");
    ASSERT_EQ(turn(teller, on_forget, handed_on).size(), 1u);
    // The page built again (the list read once more) shows the answer anew; the list status
    // repeats it: nothing new is said.
    Window rebuilt = handed_on;
    rebuilt.texts = {"Forgot Flat 4B", "Appearance"};
    Window placeholder = handed_on;
    placeholder.texts = {"Appearance"};
    EXPECT_TRUE(turn(teller, handed_on, placeholder).empty());
    EXPECT_TRUE(turn(teller, placeholder, rebuilt).empty());
    // Long after the press, nothing is told.
    Window later = rebuilt;
    later.texts.push_back("Connected to Cafe");
    EXPECT_TRUE(turn(teller, rebuilt, later, false).empty());
}

}  // namespace notice_teller
}  // namespace
}  // namespace mirn::ui::atspi
