// The Updates pane on a fake update system: every handed operation ends Succeeded or Failed
// with its message, the worker moves keep the pane syncing, and the sync serves an operation
// started before the pane was built and no stale press.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "panes/updates/update_entries.hpp"
#include "panes/updates/updates_keys.hpp"
#include "preferences/preferences.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/page_nodes.hpp"
#include "ui/focus/focus_order.hpp"
#include "updates_harness.hpp"

namespace settings::testing {
namespace {

namespace fw = mirn::os_actions::firmware;
using panes::updates::read_flag;
using panes::updates::read_text;
using panes::updates::write_flag;

// This is one row of the table below. `setup` runs on a fresh harness before the pane is rebuilt,
// and `check` runs after the expected status has been compared.
struct Case {
    const char* name;
    std::function<void(UpdatesHarness&)> setup;
    UpdateOperation operation;
    bool succeeded;
    std::string message;
    // What the system saw afterwards.
    std::function<void(UpdatesHarness&)> check = [](UpdatesHarness&) {};
};

// The events are appended under the ScriptedInstall's lock. With `done` false the install stays
// open, so a later call can add more events to the same installation.
void script(UpdatesHarness& h, std::vector<fw::InstallEvent> events, bool done = true) {
    std::lock_guard guard(h.install->lock);
    for (auto& event : events) h.install->events.push_back(std::move(event));
    h.install->done = done;
}

TEST(UpdatesPane, EveryHandedOperationEndsSucceededOrFailed) {
    const auto nothing = [](UpdatesHarness&) {};
    // Every command the fake carries out fails with this text. The failure messages below each end
    // with it.
    const auto refuse = [](UpdatesHarness& h) { h.system->refuse = "unit failed"; };
    // Commands report success, but the fake keeps its old values. This is how the "did not accept"
    // cases arise.
    const auto not_sticking = [](UpdatesHarness& h) { h.system->changes_stick = false; };
    const std::vector<Case> cases = {
        {"check", nothing, up::Check{}, true, "update check finished",
         [](UpdatesHarness& h) {
             // A check on the fake stages "Mirn 43". The clock text in the next line is the
             // harness's fixed one.
             EXPECT_EQ(h.state().os_image.staged, "Mirn 43");
             EXPECT_EQ(h.state().prefs.last_checked, "14 December 2026 10:00");
         }},
        {"check failing", refuse, up::Check{}, false, "Updates could not be checked: unit failed"},
        {"restart", nothing, up::Restart{}, true, "restart command accepted by the system",
         [](UpdatesHarness& h) { EXPECT_EQ(h.system->restarts, 1); }},
        {"restart refused", [](UpdatesHarness& h) { h.system->refuse_restart = "denied"; },
         up::Restart{}, false, "Restarting into the staged update failed: denied",
         [](UpdatesHarness& h) {
             // A second request starts no second restart and is told how the first ended.
             h.system->refuse_restart.reset();
             // The refusal is cleared first, so only the pane's memory of the first restart can
             // make this second request fail.
             EXPECT_EQ(h.run(up::Restart{}),
                       failed(up::Restart{}, "Restarting into the staged update failed: denied"));
             EXPECT_EQ(h.system->restarts, 1);
         }},
        {"review", nothing, up::ReviewRollback{}, true, "rollback details opened",
         [](UpdatesHarness& h) { EXPECT_TRUE(h.state().rollback_review_open); }},
        {"rollback", nothing, up::Rollback{}, true, "previous system image selected for next boot",
         [](UpdatesHarness& h) {
             EXPECT_EQ(h.system->roll_backs, 1);
             // After the rollback, the fake reports "Mirn 43" as the image the pane now offers to
             // roll back to.
             EXPECT_EQ(h.state().rollback_label, "Mirn 43");
         }},
        {"rollback failing", refuse, up::Rollback{}, false, "Rolling back failed: unit failed"},
        {"refresh firmware", nothing, up::RefreshFirmware{}, true, "firmware metadata refreshed",
         [](UpdatesHarness& h) { EXPECT_EQ(h.system->refreshes, 1); }},
        {"refresh firmware failing",
         [](UpdatesHarness& h) { h.system->refuse_refresh = "offline"; }, up::RefreshFirmware{},
         false, "Firmware metadata could not be refreshed: offline"},
        {"install firmware",
         [](UpdatesHarness& h) {
             script(h, {fw::InstallStarted{1}, fw::InstallProgress{"Writing", 50},
                        fw::InstallFinished{true}});
         },
         up::InstallFirmware{}, true, "firmware installation finished",
         [](UpdatesHarness& h) {
             EXPECT_EQ(h.state().notice,
                       "Firmware installation finished. Restart to activate the update.");
         }},
        {"install firmware failing",
         [](UpdatesHarness& h) {
             script(h, {fw::InstallStarted{1}, fw::InstallFailed{"bricked"}});
         },
         up::InstallFirmware{}, false, "Firmware installation failed: bricked"},
        {"install stream closing without a result",
         [](UpdatesHarness& h) { script(h, {fw::InstallStarted{1}}); }, up::InstallFirmware{},
         false, "Firmware installation failed: the installation ended without a result",
         [](UpdatesHarness& h) {
             // An installation that ends without a result leaves the install state at its default,
             // so no progress stays shown.
             EXPECT_EQ(h.state().install, panes::updates::FirmwareInstallState{});
         }},
        {"automatic off", nothing, up::SetAutomatic{false}, true, "automatic-update timer changed",
         [](UpdatesHarness& h) { EXPECT_FALSE(h.state().prefs.auto_); }},
        {"automatic as it is", nothing, up::SetAutomatic{true}, true,
         "automatic-update timer was already selected",
         [](UpdatesHarness& h) { EXPECT_EQ(h.system->changes, 0); }},
        {"automatic not accepted", not_sticking, up::SetAutomatic{false}, false,
         "the system did not accept the automatic-update timer change",
         [](UpdatesHarness& h) {
             EXPECT_TRUE(h.state().prefs.auto_);
             EXPECT_EQ(h.state().notice,
                       "Automatic updates are still on. The system did not accept the change.");
             // The next request is measured against what the system kept, and another kind of
             // request changes nothing of it.
             const int changes = h.system->changes;
             EXPECT_EQ(h.run(up::Check{}), succeeded(up::Check{}, "update check finished"));
             EXPECT_EQ(h.system->changes, changes) << "changed unasked";
             EXPECT_EQ(h.run(up::SetAutomatic{false}),
                       failed(up::SetAutomatic{false},
                              "the system did not accept the automatic-update timer change"));
             EXPECT_EQ(h.system->changes, changes + 1);
         }},
        {"automatic failing", refuse, up::SetAutomatic{false}, false,
         "Automatic updates could not be changed: unit failed",
         [](UpdatesHarness& h) {
             // After a failed change, the document goes back to what the system holds, not what
             // was asked for.
             EXPECT_EQ(read_flag(h.fixture.document(), panes::updates::kAutoKey), true);
         }},
        {"automatic with the timer unreported",
         [](UpdatesHarness& h) {
             // With the timer unreported there is nothing to compare against, so the request
             // counts as done even though the change does not stick.
             h.system->automatic = SwitchState::Unknown;
             h.system->changes_stick = false;
         },
         up::SetAutomatic{false}, true, "automatic-update timer changed"},
        {"schedule daily", nothing, up::SetSchedule{"Daily"}, true, "update schedule changed",
         [](UpdatesHarness& h) { EXPECT_EQ(h.state().schedule_label, "Daily"); }},
        {"schedule as it is", nothing, up::SetSchedule{"System schedule"}, true,
         "update schedule was already selected",
         [](UpdatesHarness& h) { EXPECT_EQ(h.system->changes, 0); }},
        {"schedule not accepted", not_sticking, up::SetSchedule{"Weekly"}, false,
         "the system did not accept the update schedule change",
         [](UpdatesHarness& h) {
             EXPECT_EQ(h.state().notice,
                       "Download schedule is still System schedule. The system did not accept "
                       "the change.");
         }},
        {"schedule failing", refuse, up::SetSchedule{"Weekly"}, false,
         "Download schedule could not be changed: unit failed",
         [](UpdatesHarness& h) {
             EXPECT_EQ(read_text(h.fixture.document(), panes::updates::kScheduleKey),
                       "System schedule");
         }},
        {"schedule unavailable", [](UpdatesHarness& h) { h.system->schedule.reset(); },
         up::SetSchedule{"Daily"}, false, "update schedule is unavailable on this machine"},
        {"metered allowed", nothing, up::SetMetered{true}, true, "metered-network policy changed"},
        {"metered as it is", nothing, up::SetMetered{false}, true,
         "metered-network policy was already selected"},
        {"metered not accepted", not_sticking, up::SetMetered{true}, false,
         "the system did not accept the metered-network policy change",
         [](UpdatesHarness& h) {
             EXPECT_EQ(h.state().notice,
                       "Metered downloads are still avoided. The system did not accept the "
                       "change.");
         }},
        {"metered failing", refuse, up::SetMetered{true}, false,
         "Metered-network policy could not be changed: unit failed"},
        {"metered unavailable", [](UpdatesHarness& h) { h.system->metered = SwitchState::Unknown; },
         up::SetMetered{true}, false, "metered-network policy is unavailable on this machine"},
    };
    // Each case gets its own harness, so the fake's counters and refusals never carry over from
    // one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdatesHarness h;
        c.setup(h);
        // The first pane may have read the system before the case set it up.
        h.fixture.rebuild_pane();
        // Settling lets the rebuilt pane finish its first reading. The ASSERT that follows
        // confirms the case starts from a loaded pane.
        h.fixture.settle();
        ASSERT_TRUE(h.state().loaded);
        EXPECT_EQ(h.run(c.operation),
                  c.succeeded ? succeeded(c.operation, c.message) : failed(c.operation, c.message));
        c.check(h);
    }
}

// Another program holds the preferences: the check ends as it did, and the time of the last
// check is saved, off the interface thread, once the lock comes free.
TEST(UpdatesPane, TheLastCheckIsSavedOnceAnotherProgramLetsGoOfThePreferences) {
    UpdatesHarness h;
    h.fixture.settle();
    // Another holder takes the settings file's lock, so the pane's save of the last check time has
    // to wait.
    HeldPreferencesLock other(h.fixture.home().settings_file());
    ASSERT_TRUE(other.held());
    h.fixture.hand(UpdateOperation(up::Check{}));
    // The status reaches its end even while the save is still blocked.
    ASSERT_TRUE(turn_until_status_ends(h.fixture));
    EXPECT_EQ(h.fixture.cells().status.get(), succeeded(up::Check{}, "update check finished"));
    EXPECT_EQ(load_preferences().updates.last_checked, "Never") << "saved on the interface thread";
    // The waiting save keeps the fixture from going idle, so turns keep coming and the save can be
    // tried again.
    EXPECT_FALSE(h.fixture.idle()) << "the pane asks for turns while its save waits";
    other.release_after(std::chrono::milliseconds(300));
    // The fixture is turned until the saved file holds the harness's clock text, which only
    // happens after the lock is released.
    EXPECT_TRUE(turn_until([&] { h.fixture.turn(); }, [&] {
        return load_preferences().updates.last_checked == "14 December 2026 10:00";
    }));
}

// One restart is asked for in the page's life: a later request starts none and is answered
// with how the first one ended.
TEST(UpdatesPane, ASecondRestartStartsNoneAndIsAnsweredWithTheFirstsOutcome) {
    UpdatesHarness h;
    h.fixture.settle();
    EXPECT_EQ(h.run(up::Restart{}),
              succeeded(up::Restart{}, "restart command accepted by the system"));
    EXPECT_EQ(h.run(up::Restart{}),
              succeeded(up::Restart{}, "restart command accepted by the system"));
    // Two successful runs made only one call to the fake's restart.
    EXPECT_EQ(h.system->restarts, 1);

    // A second harness checks the refused path: the refusal is cleared after the first run, yet
    // the second run still repeats the first outcome.
    UpdatesHarness refused;
    refused.system->refuse_restart = "denied";
    refused.fixture.settle();
    refused.run(up::Restart{});
    refused.system->refuse_restart.reset();
    EXPECT_EQ(refused.run(up::Restart{}),
              failed(up::Restart{}, "Restarting into the staged update failed: denied"));
    EXPECT_EQ(refused.system->restarts, 1);
}

// After a rollback the page no longer offers to restart into the image the rollback dropped.
TEST(UpdatesPane, ARollbackTakesTheDroppedImageOffThePage) {
    UpdatesHarness h;
    // This searches the pane's nodes for the restart button's label.
    auto offers_restart = [&h] {
        return std::ranges::any_of(page_nodes(h.fixture.pane()), [](const auto& node) {
            return node.label == "Restart & update";
        });
    };
    h.fixture.settle();
    // The check stages "Mirn 43", which is what makes the restart offer appear before the
    // rollback.
    ASSERT_TRUE(std::holds_alternative<operation_status::Succeeded>(h.run(up::Check{})));
    ASSERT_EQ(h.state().os_image.staged, std::optional<std::string>("Mirn 43"));
    ASSERT_TRUE(offers_restart());
    EXPECT_EQ(h.run(up::Rollback{}),
              succeeded(up::Rollback{}, "previous system image selected for next boot"));
    // The rollback clears the staged image, and the restart offer goes with it.
    EXPECT_EQ(h.state().os_image.staged, std::nullopt);
    EXPECT_FALSE(offers_restart());
}

// "Roll back…" opens its question lower in the card, where no control stands in its place: the
// keyboard goes to the question's button, and back to "Roll back…" once it is answered, never to
// the page's first control far above.
TEST(UpdatesPane, TheRollbackQuestionTakesTheKeyboardAndGivesItBack) {
    UpdatesHarness h;
    h.fixture.settle();
    // This gives the id of the focused widget, or an empty string when nothing has focus or the
    // widget has no id.
    const auto holder = [&h] {
        const mirn::toolkit::Widget* held = h.fixture.driver().interaction().focus().focused();
        return held == nullptr ? std::string() : std::string(held->id().value_or(""));
    };
    mirn::toolkit::Widget* review = mirn::ui::focus::focusable_with_id(
        h.fixture.pane(), std::string(panes::updates::kRollbackControl));
    ASSERT_NE(review, nullptr);
    // Focus is placed on "Roll back…" and given a turn, so the review opens from a focused button.
    h.fixture.driver().interaction().focus().focus(*review);
    h.fixture.turn();

    EXPECT_EQ(h.run(up::ReviewRollback{}), succeeded(up::ReviewRollback{}, "rollback details opened"));
    // Opening the review moves focus to the question's confirm button.
    EXPECT_EQ(holder(), panes::updates::kRollbackConfirmControl);
    EXPECT_EQ(h.run(up::Rollback{}),
              succeeded(up::Rollback{}, "previous system image selected for next boot"));
    // Once the rollback is answered, focus returns to "Roll back…".
    EXPECT_EQ(holder(), panes::updates::kRollbackControl);
}

// The rollback's answer stands under the button that now stands where the question's button was
// pressed: "Roll back…" once it went through, the question's own button when it was refused. In a
// card of its own after the rollback card, brought into view, it scrolled the page with nothing
// pressed when the rollback took a while.
TEST(UpdatesPane, TheRollbacksAnswerStandsUnderTheButtonInThePressedPlace) {
    struct Case {
        const char* name;
        std::optional<std::string> refuse;
        std::string_view control;
        const char* said;
    };
    const Case cases[] = {
        {"carried out", std::nullopt, panes::updates::kRollbackControl,
         "Done. The previous image is what this machine will boot next. Restart when you are "
         "ready \u2014 nothing has been removed, so this is reversible."},
        {"refused", "bootc is busy", panes::updates::kRollbackConfirmControl,
         "Rolling back failed: bootc is busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdatesHarness h;
        h.fixture.settle();
        h.run(up::ReviewRollback{});
        // The refusal is set only after the review, so the review always succeeds and only the
        // rollback can be refused.
        h.system->refuse = c.refuse;
        h.run(up::Rollback{});
        // `said_below` gives the gap from the control to the text beneath it. The gap must be at
        // least 0 and under 30 for the answer to count as right under the button.
        const std::optional<double> gap = said_below(h.fixture.pane(), c.control, c.said);
        ASSERT_TRUE(gap.has_value()) << ::testing::PrintToString(page_texts(h.fixture.pane()));
        EXPECT_GE(*gap, 0.0);
        EXPECT_LT(*gap, 30.0);
        // The answer must stand under the button, not in a separate notice card with either title.
        EXPECT_FALSE(shows_card_titled(h.fixture.pane(), "Done"));
        EXPECT_FALSE(shows_card_titled(h.fixture.pane(), "That did not work"));
    }
}

bool page_shows(UpdatesHarness& h, std::string_view text) {
    const std::vector<std::string> texts = page_texts(h.fixture.pane());
    return std::ranges::find(texts, text) != texts.end();
}

// The system is held, so the bootc problem and the missing systemctl are in place before the first
// reading.
TEST(UpdatesPane, TheReadingSaysWhyBootcGaveNoStatusUntilACheckReachesIt) {
    using panes::updates::StatusQueryProblem;
    const StatusQueryProblem missing{StatusQueryProblem::Kind::NotInstalled,
                                     "bootc is not installed"};
    UpdatesHarness h(/*held=*/true);
    {
        // Both fields are written under the fake's own lock, the same lock used when they are
        // cleared below.
        std::lock_guard guard(h.system->lock);
        h.system->bootc_problem = missing;
        h.system->changes_unavailable = "systemctl is not installed";
    }
    h.system->release();
    h.fixture.settle();
    EXPECT_EQ(h.state().os_image.status_problem, missing);
    EXPECT_EQ(h.state().os_image.staged, std::nullopt);
    EXPECT_EQ(h.state().changes_unavailable, "systemctl is not installed");
    EXPECT_TRUE(page_shows(h, "Reason: bootc is not installed"));

    // A request from outside still meets the system; the reading after it tells the new state.
    {
        std::lock_guard guard(h.system->lock);
        h.system->bootc_problem.reset();
    }
    // With the problem cleared, the check reaches the system once, and the reading that follows
    // drops the problem and shows the staged image.
    EXPECT_EQ(h.run(up::Check{}), succeeded(up::Check{}, "update check finished"));
    EXPECT_EQ(h.system->stages, 1);
    EXPECT_EQ(h.state().os_image.status_problem, std::nullopt);
    EXPECT_EQ(h.state().os_image.staged, "Mirn 43");
    EXPECT_TRUE(page_shows(h, "Update ready: Mirn 43"));
}

TEST(UpdatesPane, ACheckWhileOneRunsFailsAndTheRunningCheckGoesOn) {
    UpdatesHarness h;
    h.fixture.settle();
    // Holding the system keeps the first check Running, so the second request meets it while it is
    // still in progress.
    h.system->hold();
    EXPECT_EQ(h.hand(up::Check{}), running(up::Check{}));
    EXPECT_TRUE(h.state().check_running);
    // The second request fails at once and never reaches the system, which is why only one staging
    // is counted after release.
    EXPECT_EQ(h.hand(up::Check{}), failed(up::Check{}, "an update check is already running"));
    h.system->release();
    h.fixture.settle();
    EXPECT_FALSE(h.state().check_running);
    EXPECT_EQ(h.system->stages, 1);
    EXPECT_EQ(h.state().os_image.staged, "Mirn 43");
}

TEST(UpdatesPane, AHelperThatBlocksLeavesThePaneSyncing) {
    UpdatesHarness h;
    h.fixture.settle();
    h.system->hold();
    h.hand(up::Check{});
    // The staging helper hangs; every turn still returns, and the page says what runs.
    for (int i = 0; i < 20; ++i) h.fixture.turn();
    EXPECT_EQ(h.status(), running(up::Check{}));
    EXPECT_TRUE(h.state().check_running);
    EXPECT_FALSE(h.fixture.idle());
    h.system->release();
    h.fixture.settle();
    EXPECT_EQ(h.status(), succeeded(up::Check{}, "update check finished"));
    EXPECT_TRUE(h.fixture.idle());
}

TEST(UpdatesPane, ProgressNeverGoesDownAndAZeroKeepsTheLastFigure) {
    UpdatesHarness h;
    h.fixture.settle();
    // The install stream is left open (`done` false), so progress events can be fed one turn at a
    // time.
    script(h, {fw::InstallStarted{1}}, false);
    h.hand(up::InstallFirmware{});
    // The percentages arrive as 40, then 0, then 30. The 40 is taken, the 0 keeps the last figure,
    // and the 30 is below 40, so the state reads 40 after every turn.
    for (std::uint8_t percent : {40, 0, 30}) {
        script(h, {fw::InstallProgress{"Writing", percent}}, false);
        h.fixture.turn();
        EXPECT_EQ(h.state().install.percent, 40) << int(percent);
    }
    EXPECT_EQ(h.status(), running(up::InstallFirmware{}));
    // Firmware work in progress refuses a refresh and a second installation.
    EXPECT_EQ(h.hand(up::RefreshFirmware{}),
              failed(up::RefreshFirmware{}, "firmware work is already in progress"));
    // This closes the stream with a finished event, and settling brings the success notice.
    script(h, {fw::InstallFinished{false}});
    h.fixture.settle();
    EXPECT_EQ(h.state().notice, "Firmware installation finished successfully.");
}

TEST(UpdatesPane, FirmwareWorkRefusesMoreFirmwareWorkUntilItEnds) {
    UpdatesHarness h;
    h.fixture.settle();
    // Holding the system keeps the refresh running, so the next two requests meet firmware work in
    // progress.
    h.system->hold();
    EXPECT_EQ(h.hand(up::RefreshFirmware{}), running(up::RefreshFirmware{}));
    EXPECT_EQ(h.hand(up::RefreshFirmware{}),
              failed(up::RefreshFirmware{}, "firmware work is already in progress"));
    EXPECT_EQ(h.hand(up::InstallFirmware{}),
              failed(up::InstallFirmware{}, "firmware work is already in progress"));
    EXPECT_EQ(h.state().notice, "Firmware work is already in progress");
    h.system->release();
    h.fixture.settle();
    EXPECT_EQ(h.system->refreshes, 1);
    // The refused installation never started the scripted install.
    EXPECT_EQ(h.install->starts, 0);
}

TEST(UpdatesPane, InstallingWithoutAReadableListFailsWithTheListsText) {
    // The system is held so the device file can be spoiled before the pane's first reading.
    UpdatesHarness h(/*held=*/true);
    {
        // Seeds the device, then spoils its list of updates.
        ASSERT_TRUE(fw::get_firmware_updates().has_value());
        std::ifstream in(h.fixture.home().device_file());
        nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
        // The update list is replaced by a string, which the reading cannot parse. That leaves
        // `firmware_updates` holding an error.
        doc["firmware"]["updates"] = "broken";
        std::ofstream(h.fixture.home().device_file()) << doc.dump();
    }
    h.system->release();
    h.fixture.settle();
    ASSERT_FALSE(h.state().firmware_updates.has_value());
    const OperationStatus ended = h.run(up::InstallFirmware{});
    ASSERT_TRUE(std::holds_alternative<operation_status::Failed>(ended));
    // The failure message is the fixed prefix followed by the reading's own error text, and no
    // installation starts.
    EXPECT_EQ(std::get<operation_status::Failed>(ended).message,
              "Firmware upgrades could not be installed: " + h.state().firmware_updates.error());
    EXPECT_EQ(h.install->starts, 0);
}

TEST(UpdatesPane, APaneBuiltWhileARefreshRunsStartsItAtItsFirstSync) {
    UpdatesHarness h;
    // A Running refresh status is published before the pane's first sync. That sync starts the
    // refresh, so exactly one refresh happens and the status ends Succeeded.
    h.fixture.cells().status.publish(running(up::RefreshFirmware{}));
    h.fixture.settle();
    EXPECT_EQ(h.system->refreshes, 1);
    EXPECT_EQ(h.status(), succeeded(up::RefreshFirmware{}, "firmware metadata refreshed"));
}

TEST(UpdatesPane, ANeutralSyncActsOnNoStalePress) {
    UpdatesHarness h;
    h.fixture.settle();
    // Trigger flags are written straight into the document after the reading, as if pressed
    // earlier.
    write_flag(h.fixture.document(), panes::updates::kCheckKey, true);
    write_flag(h.fixture.document(), panes::updates::kRestartKey, true);
    write_flag(h.fixture.document(), panes::updates::kAutoKey, false);
    h.fixture.settle();
    // None of the stale presses reached the system.
    EXPECT_EQ(h.system->stages, 0);
    EXPECT_EQ(h.system->restarts, 0);
    EXPECT_EQ(h.system->changes, 0);
    // The trigger flag is reset to false, and the automatic flag goes back to the system's value,
    // true.
    EXPECT_EQ(read_flag(h.fixture.document(), panes::updates::kCheckKey), false);
    EXPECT_EQ(read_flag(h.fixture.document(), panes::updates::kAutoKey), true);
}

TEST(UpdatesPane, TheFirstSyncAfterTheReadingWritesTheDocument) {
    UpdatesHarness h;
    h.fixture.settle();
    const auto& doc = h.fixture.document();
    // After the first settle the document holds the fake's values and every trigger key is
    // cleared.
    EXPECT_EQ(read_flag(doc, panes::updates::kAutoKey), true);
    EXPECT_EQ(read_text(doc, panes::updates::kScheduleKey), "System schedule");
    EXPECT_EQ(read_flag(doc, panes::updates::kMeteredKey), false);
    for (std::string_view key : panes::updates::kTriggerKeys) {
        EXPECT_EQ(read_flag(doc, key), false) << key;
    }
}

// What a button's press came to is said right under the button, succeeded or failed: after its
// card, under a heading of its own, it stood away from the button and its card moved what stood
// above it into the window.
TEST(UpdatesPane, EachButtonsAnswerStandsRightUnderIt) {
    UpdatesHarness h;
    h.fixture.settle();
    // The refusal affects only the refresh. The cases run in order on this one harness, so the
    // restart follows a check that staged an update.
    h.system->refuse_refresh = "fwupd is not running on this system";
    struct Case {
        UpdateOperation operation;
        const char* control;
        const char* said;
    };
    const Case cases[] = {
        {up::Check{}, "settings.updates.check",
         "Checked for updates: an update is staged and applies on restart."},
        {up::Restart{}, "settings.updates.restart",
         "The system accepted the restart and restarts now."},
        {up::RefreshFirmware{}, "settings.updates.firmware.refresh",
         "Firmware metadata could not be refreshed: fwupd is not running on this system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        h.run(c.operation);
        // The gap rule is the same as in the rollback test: between 0 and 30 below the button.
        const std::optional<double> gap = said_below(h.fixture.pane(), c.control, c.said);
        ASSERT_TRUE(gap.has_value()) << "not said on the page";
        EXPECT_GE(*gap, 0.0);
        EXPECT_LT(*gap, 30.0);
    }
}

TEST(UpdatesPane, ARequestThatArrivesBeforeTheReadingWaitsForIt) {
    // Held: the request arrives before any reading. It stays Running through a turn and completes
    // only after the release and settle.
    UpdatesHarness h(/*held=*/true);
    EXPECT_EQ(h.hand(up::ReviewRollback{}), running(up::ReviewRollback{}));
    EXPECT_FALSE(h.state().loaded);
    h.fixture.turn();
    EXPECT_EQ(h.status(), running(up::ReviewRollback{}));
    h.system->release();
    h.fixture.settle();
    EXPECT_EQ(h.status(), succeeded(up::ReviewRollback{}, "rollback details opened"));
}

TEST(UpdatesPane, AReviewPostedWithoutAStatusOpensThePage) {
    UpdatesHarness h;
    h.fixture.settle();
    // A request is posted on the requests cell with no status published for it. It still opens the
    // review, and the status cell stays Idle.
    h.fixture.cells().requests.publish(
        OperationRequest{UpdateOperation(up::ReviewRollback{}), key_of(up::ReviewRollback{})});
    h.fixture.settle();
    EXPECT_TRUE(h.state().rollback_review_open);
    EXPECT_EQ(h.status(), OperationStatus(operation_status::Idle{}));
}

}  // namespace
}  // namespace settings::testing

namespace settings::testing {
namespace {

// A change of a switch or list of the Details card that the system did not carry out is said
// right under that control's row, above the controls after it, where a card after Details lay
// far under the control.
TEST(UpdatesPane, AChangeNotCarriedOutIsSaidUnderItsControl) {
    struct Case {
        std::string_view control;
        std::string action;
        std::string value;
        std::string label;  // the control's row
        std::string next;   // the row after it
        std::string said;
    };
    // Each row names a control, how it is pressed, its row label, the label of the row after it,
    // and the start of the text expected between them.
    const Case cases[] = {
        {panes::updates::kAutoKey, "click", "", "Automatic updates", "Download schedule",
         "Automatic updates are still on."},
        {panes::updates::kMeteredKey, "click", "", "Download on metered connections",
         "Check for updates", "Metered downloads are still avoided."},
        {panes::updates::kScheduleKey, "set-value", "Weekly", "Download schedule",
         "Download on metered connections", "Download schedule is still System schedule."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UpdatesHarness h;
        // Changes report success but do not stick, so every press ends with a "still" message.
        h.system->changes_stick = false;
        h.fixture.settle();
        // The control is pressed by its id. Its outcome is polled only when it is not yet final
        // after settling.
        const auto pressed = h.fixture.activate(std::string(c.control), c.action, c.value);
        h.fixture.settle();
        if (!pressed.is_final()) (void)h.fixture.poll(pressed);
        const std::vector<std::string> texts = page_texts(h.fixture.pane());
        const auto row = std::ranges::find(texts, c.label);
        const auto said = std::ranges::find_if(
            texts, [&](const std::string& text) { return text.starts_with(c.said); });
        const auto next = std::ranges::find(texts, c.next);
        ASSERT_NE(said, texts.end()) << ::testing::PrintToString(texts);
        // Positions in the page's reading order: the row's label, then the message, then the next
        // row's label.
        EXPECT_LT(row, said) << ::testing::PrintToString(texts);
        EXPECT_LT(said, next) << ::testing::PrintToString(texts);
    }
}

// systemctl exits 0 and the timer stays as it was: the page says so once, in the card of the
// switch pressed, and nowhere else on the page.
TEST(UpdatesPane, AChangeTheSystemDidNotCarryOutIsSaidOnce) {
    UpdatesHarness h;
    h.system->changes_stick = false;
    h.fixture.settle();
    const auto pressed = h.fixture.activate(std::string(panes::updates::kAutoKey), "click");
    h.fixture.settle();
    // A pressed control's outcome may already be final. Otherwise it is polled for its end, which
    // must be Failed.
    const auto ended = pressed.is_final() ? pressed : h.fixture.poll(pressed);
    EXPECT_EQ(ended.state, mirn::ui::host::OutcomeState::Failed);
    const std::vector<std::string> texts = page_texts(h.fixture.pane());
    // Exactly one text on the whole page carries "did not accept", so the message does not also
    // appear in a separate card.
    EXPECT_EQ(std::ranges::count_if(texts,
                                    [](const std::string& text) {
                                        return text.find("did not accept") != std::string::npos;
                                    }),
              1)
        << ::testing::PrintToString(texts);
}

}  // namespace
}  // namespace settings::testing
