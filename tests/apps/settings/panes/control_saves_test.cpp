// The saves of a page's controls, answered in the order they began: the refusal a person reads is
// the first, and nothing begun after it is said over it.
#include "panes/kit/control_saves.hpp"

#include <gtest/gtest.h>

#include <expected>

#include "actions/action_binding.hpp"
#include "panes/kit/preference_saves.hpp"
#include "preferences/preferences.hpp"
#include "settings_store/saves_wait.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/private_home.hpp"
#include "actions/action_error.hpp"
#include "actions/resource.hpp"
#include "ui/controls/button.hpp"
#include "ui/widget/column.hpp"

namespace settings::panes {
namespace {

mirn::actions::LaterAnswer::Result refused(const char* why) {
    return std::unexpected(mirn::actions::ActionError::rejected(why));
}

// Two changes wait side by side on another program's lock, the later one already running when
// the first is refused: whether its refusal comes in the same look or a later one, the page says
// the first.
TEST(ControlSaves, ARefusalBehindOneAlreadyRefusedIsNotSaidOverIt) {
    for (const bool same_look : {true, false}) {
        SCOPED_TRACE(same_look ? "answered together" : "answered a turn apart");
        ControlSaves saves;
        const mirn::actions::LaterAnswer first = saves.begin({"region.currency"});
        const mirn::actions::LaterAnswer second = saves.begin({"region.first_day"});
        // It runs: it cannot be withdrawn any more.
        second.on_withdraw([] { return false; });
        first.give(refused("another program is changing the settings"));
        if (same_look) second.give(refused("another program is changing the settings"));
        const ControlSaves::Answers answers = saves.take_answers();
        ASSERT_TRUE(answers.refused.has_value());
        EXPECT_EQ(answers.refused->control, "region.currency");
        if (!same_look) {
            second.give(refused("another program is changing the settings"));
            const ControlSaves::Answers later = saves.take_answers();
            EXPECT_TRUE(later.changed);
            EXPECT_FALSE(later.refused.has_value()) << later.refused->control;
            EXPECT_FALSE(later.saved);
        }
        EXPECT_FALSE(saves.waiting());
    }
}

// A page of one button bound to "connect" of a section, and a field kept under "shortcuts.quit".
struct MarkedPage {
    MarkedPage() {
        auto page = std::make_unique<mirn::ui::widget::Column>();
        mirn::actions::Resource section("settings.bluetooth", "section", "Bluetooth");
        section = std::move(section).with_action(mirn::actions::ActionSpec(
            "connect", "Connect", "", {}, mirn::actions::OperationKind::Effect, std::nullopt,
            std::make_shared<const mirn::actions::ActionHandler>(
                [](const mirn::actions::ActionArgs&) {
                    return std::expected<mirn::actions::EncodedAction,
                                         mirn::actions::ActionError>(
                        mirn::actions::EncodedAction{});
                })));
        auto connect = std::make_unique<mirn::ui::controls::Button>("bluetooth-connect", "Connect");
        connect->on_action(
            *mirn::actions::ActionBinding<mirn::actions::Unit>::unit_for(section, "connect"));
        button = connect.get();
        page->push(std::move(connect));
        auto chord = std::make_unique<mirn::ui::controls::Button>("shortcuts.quit", "Quit");
        field = chord.get();
        page->push(std::move(chord));
        widget = std::move(page);
    }
    std::unique_ptr<mirn::toolkit::Widget> widget;
    mirn::ui::controls::Button* button = nullptr;
    mirn::ui::controls::Button* field = nullptr;
};

// A waiting control says why it waits as far as that is known, and claims another program only
// while its save says it waits for that program's lock: a running change with no such word is
// not done yet, or waits for the service the page names.
TEST(ControlSaves, AWaitingControlSaysTheReasonItsChangeKnows) {
    const std::string lock(kWaitingNote);
    const std::string service = "Not done yet: waiting for bluetoothd";
    struct Case {
        const char* name;
        bool answered_later;
        std::optional<std::string> answer_says;
        std::optional<std::string> page_says;
        std::string note;
    };
    const Case cases[] = {
        {"an operation under way", false, std::nullopt, std::nullopt, std::string(kNotDoneYet)},
        {"a save not waiting for a lock", true, std::nullopt, std::nullopt,
         std::string(kNotDoneYet)},
        {"a save waiting for another program's lock", true, lock, service, lock},
        {"a service the page names", false, std::nullopt, service, service},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkedPage page;
        ControlSaves saves;
        mirn::actions::LaterAnswer answer;
        auto says = std::make_shared<std::optional<std::string>>(c.answer_says);
        answer.on_waiting_reason([says] { return *says; });
        EXPECT_TRUE(saves.pending("settings.bluetooth", "connect",
                                  c.answered_later ? &answer : nullptr));
        const WaitingWords words = [&](std::string_view, std::string_view action) {
            return action == "connect" ? c.page_says : std::nullopt;
        };
        EXPECT_TRUE(saves.mark(*page.widget, words));
        EXPECT_EQ(page.button->waiting(), c.note);
        EXPECT_FALSE(page.field->waiting().has_value());
        // The other program lets go: the mark says so at the next look.
        *says = std::nullopt;
        saves.mark(*page.widget, words);
        EXPECT_EQ(page.button->waiting(), c.page_says.value_or(std::string(kNotDoneYet)));
        saves.answered("settings.bluetooth", "connect");
        EXPECT_TRUE(saves.mark(*page.widget, words));
        EXPECT_FALSE(page.button->waiting().has_value());
    }
}

// An operation that persists the preferences itself tells no wait of its own: its control
// claims another program only while that operation's own save waits for the program's hold. A
// save of another control waiting so left every running change, a Bluetooth Connect or an
// update policy, saying "another program is changing the settings".
TEST(ControlSaves, ARunningChangeClaimsAnotherProgramOnlyForItsOwnSave) {
    testing::PrivateHome home;
    testing::HeldPreferencesLock other(home.settings_file());
    ASSERT_TRUE(other.held());
    PreferenceSaves<std::expected<Preferences, std::string>> saves_elsewhere;
    std::optional<mirn::settings_store::DeferredSaveTicket> waiting;
    ASSERT_FALSE(saves_elsewhere.run(
        [] { return change_preferences([](Preferences& prefs) { prefs.input.tap_to_click = false; }); },
        [](auto) {}, &waiting));
    ASSERT_TRUE(waiting && waiting->waits_for_another_program());

    MarkedPage page;
    ControlSaves saves;
    EXPECT_TRUE(saves.pending("settings.bluetooth", "connect"));
    saves.mark(*page.widget);
    EXPECT_EQ(page.button->waiting(), std::string(kNotDoneYet)) << "another control's save";

    mirn::settings_store::set_operation_save(*waiting);
    saves.mark(*page.widget);
    EXPECT_EQ(page.button->waiting(), std::string(kWaitingNote)) << "its own save";
    mirn::settings_store::set_operation_save(std::nullopt);

    (void)waiting->abandon();
    other.release();
    mirn::settings_store::drain_saves();
}

// A control's own save, begun by its id, is not done until answered; the lock is claimed only
// while the save says it waits for it.
TEST(ControlSaves, ASaveBegunByTheControlMarksItWithItsReason) {
    MarkedPage page;
    ControlSaves saves;
    const mirn::actions::LaterAnswer answer = saves.begin({"shortcuts.quit"});
    auto locked = std::make_shared<bool>(true);
    answer.on_waiting_reason([locked]() -> std::optional<std::string> {
        if (!*locked) return std::nullopt;
        return std::string(kWaitingNote);
    });
    saves.mark(*page.widget);
    EXPECT_EQ(page.field->waiting(), std::string(kWaitingNote));
    EXPECT_FALSE(page.button->waiting().has_value());
    *locked = false;
    EXPECT_TRUE(saves.mark(*page.widget));
    EXPECT_EQ(page.field->waiting(), std::string(kNotSavedYet));
    answer.give({});
    (void)saves.take_answers();
    saves.mark(*page.widget);
    EXPECT_FALSE(page.field->waiting().has_value());
}

}  // namespace
}  // namespace settings::panes
