// The Updates page built from states: which cards show, in which order, and what they say.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collab/document.hpp"
#include "panes/updates/updates_view.hpp"
#include "ui/accessibility/tree.hpp"
#include "ui/loop/driver.hpp"
#include "ui/widget/scrollable.hpp"
#include "ui/theme/theme.hpp"

namespace settings::testing {
namespace {

using namespace panes::updates;
namespace fw = mirn::os_actions::firmware;

// Every label and value the page shows, depth first.
void collect(const std::vector<mirn::ui::accessibility::TreeNode>& nodes,
             std::vector<std::string>& out) {
    // The walk is depth first: a node's label, then its value, then its children. The order of the
    // result is the page's reading order, which `position` and `value_after` rely on. Empty labels
    // are skipped, but a present value is added even when it is empty.
    for (const auto& node : nodes) {
        if (!node.node.label.empty()) out.push_back(node.node.label);
        if (node.node.value) out.push_back(*node.node.value);
        collect(node.children, out);
    }
}

// The text after `label`: a value row's value.
std::optional<std::string> value_after(const std::vector<std::string>& texts,
                                       std::string_view label) {
    // Only the first occurrence of `label` counts. For example, with texts {"Release channel",
    // "Stable"} the result is "Stable". A label that is missing, or that is the last text, gives
    // nullopt.
    const auto found = std::ranges::find(texts, label);
    if (found == texts.end() || found + 1 == texts.end()) return std::nullopt;
    return *(found + 1);
}

// Every call builds the view anew from `state` on a fresh document and lays it out at 1280x800 and
// scale 1. A changed state therefore needs another call before its texts show.
std::vector<std::string> page_texts(const UpdatesState& state) {
    mirn::collab::Document document;
    mirn::ui::loop::Driver driver(updates_view(state, document), mirn::ui::theme::Theme::dark(),
                                  &document);
    driver.layout({1280, 800}, 1.0);
    std::vector<std::string> texts;
    collect(mirn::ui::accessibility::build_tree(driver.root()), texts);
    return texts;
}

// Whether each control with an id is offered, by id.
void collect_enabled(const std::vector<mirn::ui::accessibility::TreeNode>& nodes,
                     std::map<std::string, bool>& out) {
    for (const auto& node : nodes) {
        // When two nodes share an id, the one met later in the walk overwrites the earlier one.
        if (node.node.id) out[*node.node.id] = node.node.enabled;
        collect_enabled(node.children, out);
    }
}

// This uses the same build and layout as `page_texts`, but keeps each control's enabled flag,
// keyed by the control's id.
std::map<std::string, bool> offered(const UpdatesState& state) {
    mirn::collab::Document document;
    mirn::ui::loop::Driver driver(updates_view(state, document), mirn::ui::theme::Theme::dark(),
                                  &document);
    driver.layout({1280, 800}, 1.0);
    std::map<std::string, bool> enabled;
    collect_enabled(mirn::ui::accessibility::build_tree(driver.root()), enabled);
    return enabled;
}

bool shows(const std::vector<std::string>& texts, std::string_view text) {
    return std::ranges::find(texts, text) != texts.end();
}

std::ptrdiff_t position(const std::vector<std::string>& texts, std::string_view text) {
    // A missing text gets `texts.size()` as its position, so it sorts after every text that is
    // present.
    return std::ranges::find(texts, text) - texts.begin();
}

// This is the baseline: loaded, nothing staged, no rollback image, and both firmware lists present
// but empty rather than errors. From it the page shows its "up to date" and "no previous image"
// cards.
UpdatesState loaded_state() {
    UpdatesState state;
    state.loaded = true;
    state.os_image = {"Mirn 42", std::nullopt, std::nullopt};
    state.automatic_state = SwitchState::On;
    state.metered_state = SwitchState::Off;
    state.schedule_label = "Daily";
    state.firmware_updates = std::vector<fw::FirmwareUpdate>{};
    state.firmware_history = std::vector<fw::FirmwareHistoryEntry>{};
    return state;
}

TEST(UpdatesPage, CardsFollowTheStateInTheirOrder) {
    UpdatesState state = loaded_state();
    std::vector<std::string> texts = page_texts(state);
    EXPECT_FALSE(shows(texts, "Rolling back failed: busy"));
    EXPECT_TRUE(shows(texts, "Your system is up to date."));
    EXPECT_TRUE(shows(texts, "Check firmware"));
    EXPECT_FALSE(shows(texts, "Firmware history"));
    EXPECT_TRUE(shows(texts, "There is no previous image on this machine yet."));
    EXPECT_FALSE(shows(texts, "Roll back\u2026"));

    // The same state is changed in place, so every assertion below sees all of these changes
    // together.
    state.set_notice("Rolling back failed: busy");
    state.automatic_state = SwitchState::Unknown;
    state.metered_state = SwitchState::Unknown;
    state.schedule_label.reset();
    // An error held in `firmware_updates` is shown as its text, in place of the "up to date" line.
    state.firmware_updates = std::unexpected(std::string("fwupd reported: no daemon"));
    state.firmware_refresh_running = true;
    texts = page_texts(state);
    // The notice is placed above the operating system card.
    EXPECT_LT(position(texts, "Rolling back failed: busy"), position(texts, "Operating system"));
    EXPECT_EQ(notice_title(state), "That did not work");
    EXPECT_TRUE(shows(texts, "unavailable on this machine"));
    EXPECT_TRUE(shows(texts, "policy service is unavailable"));
    EXPECT_FALSE(shows(texts, "Device firmware is up to date"));
    EXPECT_TRUE(shows(texts, "fwupd reported: no daemon"));
    EXPECT_TRUE(shows(texts, "Refreshing\u2026"));
    // This program's own limit is no report of fwupd's.
    state.firmware_updates = std::unexpected(std::string("fwupd did not answer in time"));
    texts = page_texts(state);
    EXPECT_TRUE(shows(texts, "fwupd did not answer in time"));
    // The page shows the error text as given and adds no "fwupd reported" wording of its own.
    EXPECT_FALSE(std::ranges::any_of(
        texts, [](const std::string& text) { return text.find("fwupd reported") != text.npos; }));

    // The `true` argument turns the notice title from the failure title into "Done".
    state.set_notice("Firmware installation finished successfully.", true);
    EXPECT_EQ(notice_title(state), "Done");
}

TEST(UpdatesPage, WithoutBootcsStatusThePageSaysItCannotTellInsteadOfUpToDate) {
    using Kind = StatusQueryProblem::Kind;
    // There is one case for each of the three kinds of problem. Each case starts again from the
    // baseline state.
    for (const StatusQueryProblem& problem :
         {StatusQueryProblem{Kind::NotInstalled, "bootc is not installed"},
          StatusQueryProblem{Kind::Failed, "bootc status exited with status 1"},
          StatusQueryProblem{Kind::Unreadable,
                             "bootc status answered with something that is not a status report"}}) {
        SCOPED_TRACE(problem.reason);
        UpdatesState state = loaded_state();
        // Only the image's status problem differs from the baseline, so every difference below
        // comes from it.
        state.os_image.status_problem = problem;
        const std::vector<std::string> texts = page_texts(state);
        // A bootc that ran is not called unavailable: the line says which happened.
        EXPECT_TRUE(shows(
            texts, problem.kind == Kind::NotInstalled
                       ? "Image updates cannot be checked: bootc is not available on this system."
                       : "Image updates cannot be checked: bootc did not give this system's "
                         "image status."));
        EXPECT_TRUE(shows(texts, "Reason: " + problem.reason));
        // Nothing claims an image or its protection when bootc could not be asked.
        EXPECT_EQ(value_after(texts, "Release channel"),
                  "Not known: bootc's status could not be read");
        EXPECT_EQ(value_after(texts, "Rollback health"),
                  "Not known: bootc's status could not be read");
        EXPECT_TRUE(shows(texts, "Update status cannot be checked"));
        for (const char* claim :
             {"Your system is up to date.", "No staged update", "Restart & update",
              "There is no previous image on this machine yet.",
              "The image does not publish a documentation URL"}) {
            EXPECT_FALSE(shows(texts, claim)) << claim;
        }
        EXPECT_TRUE(shows(texts,
                          "Whether there is a previous image cannot be checked: bootc's "
                          "status could not be read."));
        EXPECT_TRUE(shows(texts, "Not known: bootc's status could not be read"));
        // The defaults other parts rely on stay: the name and the policy controls.
        EXPECT_TRUE(shows(texts, "Mirn 42"));
        const auto enabled = offered(state);
        EXPECT_TRUE(enabled.at("updates.schedule"));
        EXPECT_TRUE(enabled.at("updates.metered"));
        // A check could only fail without the program; one that failed or answered oddly may
        // be asked again.
        EXPECT_EQ(enabled.at("settings.updates.check"), problem.kind != Kind::NotInstalled);
        EXPECT_EQ(shows(texts,
                        "Checking for updates needs bootc, which is not installed on this system."),
                  problem.kind == Kind::NotInstalled);
    }
}

TEST(UpdatesPage, WithoutSystemctlNoChangeIsOfferedAndThePageSaysWhy) {
    UpdatesState state = loaded_state();
    state.os_image.staged = "Mirn 43";
    state.rollback_label = "Mirn 41";
    state.rollback_review_open = true;
    // A finished install state is set so the firmware restart control is on the page to be
    // checked.
    state.install = {FirmwareInstallState::Phase::Finished, {}, 0, true};
    const std::vector<std::string> changes = {"updates.schedule",
                                              "updates.metered",
                                              "updates.auto",
                                              "settings.updates.check",
                                              "settings.updates.restart",
                                              "settings.updates.rollback.confirm",
                                              "settings.updates.firmware.restart"};
    // The first pass runs with changes available. The second sets `changes_unavailable` and leaves
    // it set, so the checks after the loop see the unavailable page.
    for (const bool available : {true, false}) {
        if (!available) state.changes_unavailable = "systemctl is not installed";
        const auto enabled = offered(state);
        for (const std::string& id : changes) {
            // This is ASSERT so that a control missing from the page stops the case before `at`
            // throws.
            ASSERT_TRUE(enabled.contains(id)) << id;
            EXPECT_EQ(enabled.at(id), available) << id;
        }
    }
    EXPECT_TRUE(
        shows(page_texts(state), "Changes cannot be made here: systemctl is not installed."));
    // Firmware goes through fwupd, not systemctl.
    state.install = {};
    state.firmware_updates = std::vector<fw::FirmwareUpdate>{};
    EXPECT_TRUE(offered(state).at("settings.updates.firmware.refresh"));
}

TEST(UpdatesPage, HistoryShowsEightEntriesAndAnInstallationItsProgress) {
    UpdatesState state = loaded_state();
    std::vector<fw::FirmwareHistoryEntry> history;
    // Twelve entries are made, named Device 0 to Device 11. Only the first eight (0 to 7) are
    // expected, so "Device 8" must be absent.
    for (int i = 0; i < 12; ++i) {
        history.push_back(
            {"Device " + std::to_string(i), "success", std::nullopt, std::nullopt, std::nullopt});
    }
    state.firmware_history = history;
    state.firmware_updates = std::vector<fw::FirmwareUpdate>{
        {"id", "Dock", {"AC power must be connected"}, "1.0", "1.2", std::nullopt, false}};
    // A running install with its text and percentage replaces the install button, which is why the
    // install label is expected to be absent.
    state.install = {FirmwareInstallState::Phase::Running, "Writing Dock\u2026", 37, false};
    const std::vector<std::string> texts = page_texts(state);
    EXPECT_TRUE(shows(texts, "Device 7"));
    EXPECT_FALSE(shows(texts, "Device 8"));
    EXPECT_TRUE(shows(texts, "Before installing: AC power must be connected"));
    EXPECT_TRUE(shows(texts, "Writing Dock\u2026"));
    EXPECT_FALSE(shows(texts, "Install firmware upgrades"));
}

TEST(UpdatesPage, BeforeTheFirstReadingThePageSaysItIsReading) {
    // A default state is not loaded, so the page shows the reading line and no version rows. The
    // "how updates work" text shows even so.
    const std::vector<std::string> texts = page_texts(UpdatesState{});
    EXPECT_TRUE(shows(texts, "Reading the update status\u2026"));
    EXPECT_FALSE(shows(texts, "Current version"));
    EXPECT_TRUE(shows(texts, how_updates_work_texts()[0]));
}

TEST(UpdatesPage, TheRollbackCardSaysWhatItCanDo) {
    UpdatesState state;
    state.loaded = true;
    std::vector<std::string> texts = rollback_card_texts(state);
    // With no previous image there are three texts. Opening the review below grows the card to
    // six.
    ASSERT_EQ(texts.size(), 3U);
    EXPECT_EQ(texts[0], "Go back to the previous image");
    EXPECT_EQ(texts[1], "There is no previous image on this machine yet.");

    state.rollback_label = "Mirn 41";
    texts = rollback_card_texts(state);
    EXPECT_EQ(texts[1], "Previous image: Mirn 41");
    EXPECT_EQ(texts.back(), "Roll back\u2026");

    state.rollback_review_open = true;
    texts = rollback_card_texts(state);
    ASSERT_EQ(texts.size(), 6U);
    EXPECT_EQ(texts[1], "Roll back to Mirn 41?");
    EXPECT_EQ(texts.back(), "Roll back and restart later");
}

TEST(UpdatesPage, FirmwareRowsNameTheirVersions) {
    fw::FirmwareUpdate update{"id", "Dock", {}, "1.0", "1.2", std::nullopt, false};
    // Both versions give "current → target", only a target gives "Update to target", and neither
    // gives the generic line.
    EXPECT_EQ(firmware_update_text(update), "1.0 \u2192 1.2");
    update.current_version.reset();
    EXPECT_EQ(firmware_update_text(update), "Update to 1.2");
    update.target_version.reset();
    EXPECT_EQ(firmware_update_text(update), "Update available");

    fw::FirmwareHistoryEntry entry{"Dock", "success", "1.0", "1.2", std::nullopt};
    // The history text works the same way and always ends with the result, joined by a middle dot.
    EXPECT_EQ(firmware_history_text(entry), "1.0 \u2192 1.2 \u00b7 success");
    entry.previous_version.reset();
    EXPECT_EQ(firmware_history_text(entry), "1.2 \u00b7 success");
    entry.installed_version.reset();
    EXPECT_EQ(firmware_history_text(entry), "success");
}

TEST(UpdatesPage, HowUpdatesWorkHasTwoParagraphs) {
    const auto texts = how_updates_work_texts();
    EXPECT_TRUE(texts[0].starts_with("Mirn updates are atomic"));
    EXPECT_TRUE(texts[1].starts_with("If a new image fails to reach a login screen"));
}

// As many firmware updates as the reading keeps: the page builds those in view, reaches the
// last one by the wheel, and says that fwupd may hold more than it kept.
TEST(UpdatesPage, EveryFirmwareUpdateTheReadingKeptIsReachedWhileOnlyThoseInViewAreBuilt) {
    UpdatesState state = loaded_state();
    std::vector<fw::FirmwareUpdate> updates;
    // There are 256 updates, matching the count in the truncation line expected below.
    for (int i = 0; i < 256; ++i) {
        updates.push_back({"id" + std::to_string(i), "Controller " + std::to_string(i), {},
                           "1.0", "1.1", std::nullopt, false});
    }
    state.firmware_updates = updates;
    state.install = {};
    mirn::collab::Document document;
    // The view is wrapped in a Scrollable, and the raw pointer is kept so the test can scroll
    // after ownership moves into the driver.
    auto view = std::make_unique<mirn::ui::widget::Scrollable>();
    mirn::ui::widget::Scrollable* scroll = view.get();
    view->with_child(updates_view(state, document));
    mirn::ui::loop::Driver driver(std::move(view), mirn::ui::theme::Theme::dark(), &document);
    // Each call invalidates and lays out again, so a scroll made between calls is reflected in the
    // texts collected.
    const auto texts = [&] {
        driver.invalidate();
        driver.layout({1280, 800}, 1.0);
        std::vector<std::string> out;
        collect(mirn::ui::accessibility::build_tree(driver.root()), out);
        return out;
    };
    std::vector<std::string> shown = texts();
    EXPECT_TRUE(shows(shown, "Controller 0"));
    // A row far below the first screen must not be in the tree before scrolling, which proves rows
    // are built only when in view.
    EXPECT_FALSE(shows(shown, "Controller 200")) << "built before it came into view";
    EXPECT_TRUE(shows(shown, "Only the first 256 firmware updates are listed here; there may be "
                             "more."));
    // The offset asked for is far past the content, so the end of the list comes into view.
    scroll->scroll_to(1e9);
    shown = texts();
    EXPECT_TRUE(shows(shown, "Controller 255"));
}

}  // namespace
}  // namespace settings::testing
