// A choice made on a page just before the person (or automation) opens another page, both taken
// before the window's next sync, as the window takes a burst of input or a script's requests in
// one turn: the page it was made on saves it or says why not, as it does any other choice. The
// page went before it had taken the choice, and the choice was dropped with it: the list showed
// it, and back on the page it showed the value stored before with no word said.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "collab/object_id.hpp"
#include "preferences/continuity_privacy.hpp"
#include "preferences/preferences.hpp"
#include "settings_store/deferred_saves.hpp"
#include "sidebar/section.hpp"
#include "sidebar/section_entries.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/page_nodes.hpp"
#include "support/private_home.hpp"
#include "ui/host/action_host.hpp"
#include "window_turns.hpp"

namespace settings {
namespace {

using namespace std::chrono_literals;

struct Choice {
    Section section;
    const char* id;
    const char* value;
    const char* label;  // the control's, as a refusal names it
    std::function<bool()> stored;
};

const Choice kChoices[] = {
    {Section::Notifications, "notifications.focus.start", "23:00", "From",
     [] { return load_preferences().notifications.focus.start_minute == 23 * 60; }},
    {Section::RegionFormats, "region.currency", "EUR", "Currency",
     [] { return load_locale().currency == Currency::EUR; }},
    {Section::Appearance, "appearance.theme", "Light", "Theme",
     [] { return load_preferences().appearance.theme == "Light"; }},
};

void PrintTo(const Choice& choice, std::ostream* out) { *out << choice.id; }

enum class Leaving { BySidebar, ByAutomation };

void PrintTo(Leaving leaving, std::ostream* out) {
    *out << (leaving == Leaving::BySidebar ? "by the sidebar" : "by automation");
}

class PageLeft : public WindowTurns<std::tuple<Choice, Leaving>> {
  protected:
    // The choice, and the way to another page, before the window syncs again.
    void choose_and_leave(const Choice& choice, Leaving leaving) {
        ASSERT_TRUE(driver_.activate(choice.id, "set-value", choice.value))
            << choice.id;
        const auto shown = page_value(choice.id);
        ASSERT_EQ(shown, choice.value) << "the list shows the choice before the page goes";
        leave(leaving);
    }
    void leave(Leaving leaving) {
        if (leaving == Leaving::ByAutomation) {
            app().select_section(Section::About);
        } else {
            ASSERT_TRUE(driver_.activate(section_open_action(Section::About).encode(),
                                             "click", ""));
        }
        frame();
        ASSERT_EQ(app().selected(), Section::About);
    }
    // Whether the page shown says the choice's refusal, naming its control.
    bool says_refusal(const Choice& choice) {
        const std::string refusal = "\"" + std::string(choice.label) + "\" was not saved: ";
        return testing::shows_text_beginning(driver_.root(), refusal);
    }
};

TEST_P(PageLeft, AChoiceTakenWithTheChangeOfPageIsSaved) {
    const auto& [choice, leaving] = GetParam();
    open(choice.section);
    ASSERT_FALSE(choice.stored());
    choose_and_leave(choice, leaving);
    EXPECT_TRUE(frames_until(choice.stored)) << "the choice was dropped with its page";
    open(choice.section);
    EXPECT_EQ(page_value(choice.id), choice.value);
}

// Under another program's lock past the save's wait: back on the page, the refusal stands,
// naming the control, which shows the value in force.
TEST_P(PageLeft, AChoiceTakenWithTheChangeOfPageIsRefusedInWordsUnderAHeldLock) {
    const auto& [choice, leaving] = GetParam();
    open(choice.section);
    hold_the_settings();
    const std::optional<std::string> in_force = page_value(choice.id);
    choose_and_leave(choice, leaving);
    std::this_thread::sleep_for(600ms);
    frame();
    open(choice.section);
    EXPECT_TRUE(frames_until([&] { return says_refusal(choice); }))
        << "no refusal naming " << choice.label << " on coming back";
    EXPECT_EQ(page_value(choice.id), in_force);
    EXPECT_FALSE(choice.stored());
}

// The refusal came while the page was open, and the person opened another page before the
// window drew it: the window takes both in one turn. Back on the page, the refusal stands, naming
// the control; the page gone to says nothing of it.
TEST_P(PageLeft, ARefusalThatComesInTheTurnThePersonLeavesIsSaidOnComingBack) {
    const auto& [choice, leaving] = GetParam();
    open(choice.section);
    hold_the_settings();
    ASSERT_TRUE(driver_.activate(choice.id, "set-value", choice.value)) << choice.id;
    frame();
    // Refused on the writer's thread; the page has not taken it yet.
    mirn::settings_store::drain_saves();
    leave(leaving);
    EXPECT_FALSE(says_refusal(choice)) << "the page gone to says the refusal";
    open(choice.section);
    EXPECT_TRUE(frames_until([&] { return says_refusal(choice); }))
        << "no refusal naming " << choice.label << " on coming back";
    EXPECT_FALSE(choice.stored());
}

INSTANTIATE_TEST_SUITE_P(
    EachPage, PageLeft,
    ::testing::Combine(::testing::ValuesIn(kChoices),
                       ::testing::Values(Leaving::BySidebar, Leaving::ByAutomation)),
    [](const ::testing::TestParamInfo<std::tuple<Choice, Leaving>>& info) {
        const std::string way =
            std::get<1>(info.param) == Leaving::BySidebar ? "BySidebar" : "ByAutomation";
        return std::string(section_id(std::get<0>(info.param).section)) + "_" + way;
    });

// A switch whose change the action host runs (Devices & Sync's Continuity), pressed in the very
// turn a script opens another page: the host serves the script's requests before the presses of
// the turn, and the switch's change went with its page, the switch having drawn itself turned.
// The change is saved, or under another program's lock refused by the switch, naming it, once
// the person comes back.
enum class SettingsLock { Free, HeldByAnotherProgram };

class SwitchLeftInItsTurn : public HostedWindowTurns<SettingsLock> {
  protected:
    static constexpr const char* kSwitch = "device_mesh.continuity.clipboard";

    bool stored() { return load_continuity(home_.settings_file()).clipboard; }
    std::optional<bool> shown() {
        const auto node = testing::node_with_id(driver_.root(), kSwitch);
        return node ? node->checked : std::nullopt;
    }
    // A text naming the switch by its label that says it was not saved, by the switch.
    bool refused_by_the_switch() {
        const auto control = testing::node_with_id(driver_.root(), kSwitch);
        if (!control) return false;
        for (const auto& node : testing::page_nodes(driver_.root())) {
            if (node.role != mirn::toolkit::Role::Text ||
                node.label.find("\"Clipboard\"") == std::string::npos ||
                node.label.find("not saved") == std::string::npos) {
                continue;
            }
            const double gap = node.bounds.y0 - control->bounds.y1;
            if (gap > -60.0 && gap < 60.0) return true;
        }
        return false;
    }
};

TEST_P(SwitchLeftInItsTurn, IsSavedOrRefusedByTheSwitchOnComingBack) {
    const bool held = GetParam() == SettingsLock::HeldByAnotherProgram;
    open(Section::DevicesSync);
    const bool before = stored();
    ASSERT_EQ(shown(), before);
    if (held) hold_the_settings();
    ASSERT_TRUE(driver_.activate(kSwitch, "click", ""));
    ASSERT_EQ(shown(), !before) << "the switch shows the press before the page goes";
    // The script's request to open another page, in the same turn, before the host takes the
    // turn's presses.
    app().select_section(Section::About);
    frame();
    EXPECT_EQ(app().selected(), Section::About);
    if (held) {
        std::this_thread::sleep_for(600ms);
        frame();
        frame();
        other_.reset();
        open(Section::DevicesSync);
        EXPECT_TRUE(frames_until([&] { return refused_by_the_switch(); }))
            << "no refusal naming \"Clipboard\" by the switch on coming back; the page says "
            << ::testing::PrintToString(testing::page_texts(driver_.root()));
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(shown(), before);
    } else {
        EXPECT_TRUE(frames_until([&] { return stored() != before; }))
            << "the press was dropped with its page";
        open(Section::DevicesSync);
        EXPECT_EQ(shown(), !before);
    }
}

INSTANTIATE_TEST_SUITE_P(EitherWay, SwitchLeftInItsTurn,
                         ::testing::Values(SettingsLock::Free, SettingsLock::HeldByAnotherProgram),
                         [](const ::testing::TestParamInfo<SettingsLock>& info) {
                             return info.param == SettingsLock::Free ? std::string("Free")
                                                                    : std::string("HeldLock");
                         });

}  // namespace
}  // namespace settings
