// Every page control that saves, while another program holds the settings past a save's wait:
// the change shows as waiting in its own control, the press from outside is answered only by its
// save (pending, then failed; never completed early), the refusal names the control by its label
// (on the page, and in the press's answer where the page's words are the only ones),
// the control shows the value in force again, and a change made behind it never lands.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/pane_table.hpp"
#include "panes/kit/control_saves.hpp"
#include "settings_store/deferred_saves.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"
#include "ui/host/outcome.hpp"

namespace settings::testing {
namespace {

namespace fs = std::filesystem;
using mirn::ui::host::Outcome;
using mirn::ui::host::OutcomeState;

// What a person (or automation) does to one control.
struct Press {
    const char* id;
    const char* action;  // "click" or "set-value"
    const char* value = "";
};

struct Case {
    Section section;
    Press press;
    // A change made on the same page while the first waits; none: the row has no second.
    std::optional<Press> behind;
    // The press's answer says the refusal as the page does, naming the control by its label: a
    // page whose own words for a failed save are no more than why. Others give their own text.
    bool answered_as_the_page_says = false;
};

constexpr std::string_view kLockRefusal =
    "another program is changing the settings; try again in a moment";

// Every file under the private configuration folder, by path: what "nothing landed" compares.
std::map<std::string, std::string> config_files(const fs::path& root) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".lock") continue;
        files[entry.path().string()] = read_text(entry.path());
    }
    return files;
}

// The page shows a text with these words in it.
bool page_says(const mirn::toolkit::Widget& page, std::string_view words) {
    for (const std::string& text : page_texts(page)) {
        if (text.find(words) != std::string::npos) return true;
    }
    return false;
}

// A save waits 400 ms for another program's lock here, where a person's waits 10 s.
template <class Param>
class ShortLockWait : public ::testing::TestWithParam<Param> {
  protected:
    void SetUp() override {
        mirn::settings_store::set_deferred_save_patience(std::chrono::milliseconds(400));
    }
    void TearDown() override {
        mirn::settings_store::set_deferred_save_patience(
            mirn::settings_store::kDeferredSavePatience);
    }
};

// The first final outcome of the press `started`: an outcome is handed out once.
Outcome ended_press(PaneFixture& fixture, const Outcome& started) {
    Outcome ended = started;
    EXPECT_TRUE(turn_until([&] { fixture.turn(); },
                           [&] {
                               if (ended.state == OutcomeState::Pending) {
                                   ended = fixture.poll(started);
                               }
                               return ended.state != OutcomeState::Pending;
                           }));
    return ended;
}

// The other program lets go at once, when a change still queued behind the refusal would land;
// the page's refusal names the control by `label`.
void let_go_and_expect_refusal_naming(PaneFixture& fixture,
                                      std::optional<HeldPreferencesLock>& other,
                                      const std::string& label) {
    other.reset();
    mirn::settings_store::drain_saves();
    fixture.settle();
    EXPECT_TRUE(page_says(fixture.pane(), "\"" + label + "\""))
        << "no refusal names \"" << label
        << "\"; the page says: " << ::testing::PrintToString(page_texts(fixture.pane()));
}

// The control with `id` once the page has settled.
auto settled_control(PaneFixture& fixture, std::string_view id) {
    fixture.settle();
    return node_with_id(fixture.pane(), id);
}

class HeldLockSaves : public ShortLockWait<Case> {};

TEST_P(HeldLockSaves, AWaitingChangeShowsInItsControlAndARefusalLeavesWhatIsInForce) {
    const Case& c = GetParam();
    PaneFixture fixture([&](const PaneInputs& in) { return make_section_pane(c.section, in); },
                        c.section);
    const auto shown = settled_control(fixture, c.press.id);
    ASSERT_TRUE(shown.has_value()) << "the page shows no control " << c.press.id;
    const std::string label = shown->label;
    const fs::path config = fixture.home().settings_file().parent_path().parent_path();
    const auto files_before = config_files(config);

    std::optional<HeldPreferencesLock> other(std::in_place, fixture.home().settings_file());
    ASSERT_TRUE(other->held());
    const Outcome started = fixture.activate(c.press.id, c.press.action, c.press.value);
    EXPECT_EQ(started.state, OutcomeState::Pending)
        << "the press was answered before its save: " << started.message.value_or("");
    fixture.turn();
    const auto waiting = node_with_id(fixture.pane(), c.press.id);
    ASSERT_TRUE(waiting.has_value());
    EXPECT_NE(waiting->description.value_or("").find(panes::kWaitingNote), std::string::npos)
        << "the control does not say its change waits";
    if (c.behind) fixture.activate(c.behind->id, c.behind->action, c.behind->value);

    const Outcome ended = ended_press(fixture, started);
    EXPECT_EQ(ended.state, OutcomeState::Failed) << ended.message.value_or("");
    if (c.answered_as_the_page_says) {
        EXPECT_EQ(ended.message, "\"" + label + "\" was not saved: " + std::string(kLockRefusal));
    }
    let_go_and_expect_refusal_naming(fixture, other, label);
    const auto after = node_with_id(fixture.pane(), c.press.id);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->checked, shown->checked) << "the switch keeps the refused value";
    EXPECT_EQ(after->value, shown->value) << "the control keeps the refused value";
    EXPECT_EQ(after->description.value_or("").find(panes::kWaitingNote), std::string::npos);
    EXPECT_EQ(config_files(config), files_before) << "a refused or withdrawn change landed";
}

INSTANTIATE_TEST_SUITE_P(
    EveryControlThatSaves, HeldLockSaves,
    ::testing::Values(
        Case{Section::Appearance,
             {"appearance.high_contrast", "click"},
             Press{"appearance.reduce_motion", "click"},
             true},
        Case{Section::Appearance, {"appearance.theme", "set-value", "Light"}, std::nullopt, true},
        Case{Section::Accessibility,
             {"a11y.large_cursor", "click"},
             Press{"a11y.sticky_keys", "click"},
             true},
        Case{Section::Notifications,
             {"notifications.dnd", "click"},
             Press{"notifications.banners", "click"},
             true},
        Case{Section::RegionFormats,
             {"region.currency", "set-value", "EUR"},
             Press{"region.first_day", "set-value", "Sunday"},
             true},
        Case{Section::KeyboardShortcuts, {"shortcuts.vim_mode", "click"}, std::nullopt},
        Case{Section::MouseKeyboard,
             {"input.key_repeat", "set-value", "0.25"},
             Press{"input.tap_click", "click"}},
        Case{Section::TimeDate, {"time.h24", "click"}, std::nullopt},
        Case{Section::Displays,
             {"display.night_light_temperature", "set-value", "Subtle · 4500 K"},
             std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name = info.param.press.id;
        for (char& ch : name) {
            if (ch == '.') ch = '_';
        }
        return name;
    });

// A change still waiting for another program's lock when the person opens another page and comes
// back: the page opened anew shows it waiting in its own control, as the page pressed did, and
// its refusal comes by that control, naming it. The control of another page pressed meanwhile is
// what the waiting change must not be mistaken for.
struct LeftWaiting {
    Section section;
    Press press;
    const char* other_control;  // of the same page, not pressed
};

class ComingBackToAWaitingChange : public ShortLockWait<LeftWaiting> {};

TEST_P(ComingBackToAWaitingChange, ThePageOpenedAgainShowsItWaitingThenItsRefusal) {
    const LeftWaiting& c = GetParam();
    PaneFixture fixture([&](const PaneInputs& in) { return make_section_pane(c.section, in); },
                        c.section);
    std::optional<HeldPreferencesLock> other;
    const auto shown = settled_control(fixture, c.press.id);
    ASSERT_TRUE(shown.has_value()) << "the page shows no control " << c.press.id;
    const std::string label = shown->label;

    other.emplace(fixture.home().settings_file());
    ASSERT_TRUE(other->held());
    const Outcome started = fixture.activate(c.press.id, c.press.action, c.press.value);
    ASSERT_EQ(started.state, OutcomeState::Pending) << started.message.value_or("");
    fixture.turn();
    fixture.rebuild_pane();
    fixture.turn();
    const auto waiting = node_with_id(fixture.pane(), c.press.id);
    ASSERT_TRUE(waiting.has_value());
    // Waiting, in either of the marks a change the window runs may wear: a change that does not
    // say which save it waits on is marked without the reason.
    const auto says_waiting = [](const std::string& description) {
        return description.find(panes::kWaitingNote) != std::string::npos ||
               description.find(panes::kNotDoneYet) != std::string::npos;
    };
    EXPECT_TRUE(says_waiting(waiting->description.value_or("")))
        << "back on the page, the control does not say its change still waits: "
        << waiting->description.value_or("(no description)");
    const auto unpressed = node_with_id(fixture.pane(), c.other_control);
    ASSERT_TRUE(unpressed.has_value());
    EXPECT_FALSE(says_waiting(unpressed->description.value_or("")))
        << c.other_control << " was not pressed, yet says it waits";

    const Outcome ended = ended_press(fixture, started);
    EXPECT_EQ(ended.state, OutcomeState::Failed) << ended.message.value_or("");
    let_go_and_expect_refusal_naming(fixture, other, label);
    const auto after = node_with_id(fixture.pane(), c.press.id);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->checked, shown->checked) << "the switch keeps the refused value";
    EXPECT_EQ(after->description.value_or("").find(panes::kWaitingNote), std::string::npos)
        << "the control still says it waits once its refusal came";
}

INSTANTIATE_TEST_SUITE_P(
    ChangesTheWindowRuns, ComingBackToAWaitingChange,
    ::testing::Values(
        LeftWaiting{Section::Accessibility, {"a11y.high_contrast", "click"}, "a11y.reduce_motion"},
        LeftWaiting{Section::Appearance,
                    {"appearance.reduce_motion", "click"},
                    "appearance.high_contrast"},
        LeftWaiting{Section::Notifications, {"notifications.dnd", "click"}, "notifications.banners"},
        LeftWaiting{Section::DevicesSync,
                    {"device_mesh.continuity.clipboard", "click"},
                    "device_mesh.continuity.media"}),
    [](const ::testing::TestParamInfo<LeftWaiting>& info) {
        std::string name = info.param.press.id;
        for (char& ch : name) {
            if (ch == '.') ch = '_';
        }
        return name;
    });

}  // namespace
}  // namespace settings::testing
