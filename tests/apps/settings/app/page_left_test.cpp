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

#include "app_test_support.hpp"
#include "preferences/preferences.hpp"
#include "settings_store/deferred_saves.hpp"
#include "sidebar/section.hpp"
#include "sidebar/section_entries.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/page_nodes.hpp"
#include "support/private_home.hpp"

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

class PageLeft : public ::testing::TestWithParam<std::tuple<Choice, Leaving>> {
  protected:
    void open(Section section) {
        // The window's first turn builds the shell; the pages come after it.
        frame();
        app().select_section(section);
        for (int i = 0; i < 3; ++i) frame();
    }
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
    // Another program holds the settings past a save's wait, made short here.
    void hold_the_settings() {
        mirn::settings_store::set_deferred_save_patience(300ms);
        other_.emplace(home_.settings_file());
        ASSERT_TRUE(other_->held());
    }
    void TearDown() override {
        mirn::settings_store::set_deferred_save_patience(
            mirn::settings_store::kDeferredSavePatience);
    }
    // Whether the page shown says the choice's refusal, naming its control.
    bool says_refusal(const Choice& choice) {
        const std::string refusal = "\"" + std::string(choice.label) + "\" was not saved: ";
        return testing::shows_text_beginning(driver_.root(), refusal);
    }
    std::optional<std::string> page_value(const char* id) {
        const auto node = testing::node_with_id(driver_.root(), id);
        return node ? node->value : std::nullopt;
    }
    bool frames_until(const std::function<bool()>& holds) {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (holds()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return holds();
    }

    SettingsApp& app() { return static_cast<SettingsApp&>(driver_.root()); }
    void frame() {
        const auto now = mirn::ui::loop::Clock::now();
        driver_.sync(now);
        driver_.layout({1280, 800}, 1.0);
        driver_.draw(surface_, now);
    }

    testing::PrivateHome home_;
    mirn::ui::loop::Driver driver_{std::make_unique<SettingsApp>(home_.root() / "accounts"),
                                   mirn::ui::theme::Theme::dark()};
    mirn::ui::draw::ImageSurface surface_{1280, 800};
    std::optional<testing::HeldPreferencesLock> other_;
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

}  // namespace
}  // namespace settings
