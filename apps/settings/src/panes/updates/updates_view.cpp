/*
 * Builds the Updates settings page as a column of cards, derived only from an UpdatesState and the
 * collaborative document that backs its toggles and dropdown. updates_view puts the overview card
 * first. Once the state is loaded, it adds the software, firmware, optional history, details,
 * health and rollback cards, and it ends with the "How updates work" card. A notice card is
 * inserted right after the card named by the state's notice_place. Buttons, toggles and the
 * dropdown get their actions from the binding lookups, and a lookup that finds nothing is logged
 * as a warning, leaving the control unbound. Firmware rows and notes are built lazily through
 * push_item_list, with measured heights that outlive each rebuild.
 */
#include "panes/updates/updates_view.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "log/log.hpp"
#include "panes/updates/updates_catalogue.hpp"
#include "panes/updates/updates_keys.hpp"
#include "panes/updates/updates_messages.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/widget/progress_bar.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/spacer.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/item_list.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::updates {
namespace {

namespace fw = mirn::os_actions::firmware;
using mirn::ui::controls::Button;
using mirn::ui::controls::ControlDocument;
using mirn::ui::controls::Dropdown;
using mirn::ui::controls::Toggle;
using mirn::ui::widget::ProgressBar;
using mirn::ui::widget::Row;
using mirn::ui::widget::Spacer;
using mirn::ui::widget::Text;
using Phase = FirmwareInstallState::Phase;

// Body size is used for a card's main statement; small size is for secondary lines such as the
// failure reason or the restart instruction.
constexpr double kBodyTextSize = 13.0;
constexpr double kSmallTextSize = 11.0;
// Shown as a row's value in place of a control when the automatic-update state is Unknown or no
// schedule label was read.
constexpr std::string_view kUnavailable = "unavailable on this machine";

// These three hints appear in this order under the rollback question, but only while the rollback
// review is open.
constexpr std::string_view kRevertsSystem =
    "The system image reverts \u2014 its programs, the compositor, the apps that ship with it.";
constexpr std::string_view kFilesStay =
    "Your files and app data do NOT revert. Workspaces, documents, keys and downloads are shared "
    "by every image on this disk, so a rollback neither restores them nor loses them.";
constexpr std::string_view kOwnApps =
    "Apps you installed yourself do NOT revert either, and one built for a newer system can stop "
    "launching until you reinstall it or roll forward again.";
// Shown when a previous image is known and the review is not open yet.
constexpr std::string_view kRollbackExplained =
    "Rolling back makes the previous image the one this machine boots. Nothing is deleted \u2014 "
    "the image you are on now stays on the disk and in the boot menu.";
// Used only when bootc's status was read and it reported no rollback image. A read failure gives
// kPreviousUnknown instead.
constexpr std::string_view kNoPreviousImage = "There is no previous image on this machine yet.";
constexpr std::string_view kNoPreviousExplained =
    "One appears after the first update. Until then the only way back is a reinstall, which is "
    "why this says so instead of showing a control that would fail.";
// Placed under the list of pending firmware updates, and only when that list is non-empty.
constexpr std::string_view kFwupdNote =
    "Firmware is verified and installed by fwupd. Keep the device connected and do not suspend "
    "it while installation is active.";

// The software card picks between these two by the problem's kind: NotInstalled gives
// kCannotCheck, and any other kind gives kCannotRead.
constexpr std::string_view kCannotCheck =
    "Image updates cannot be checked: bootc is not available on this system.";
constexpr std::string_view kCannotRead =
    "Image updates cannot be checked: bootc did not give this system's image status.";
// Shared by the Details and Health cards, so that a failed bootc read never looks like a real
// answer.
constexpr std::string_view kStatusNotRead = "Not known: bootc's status could not be read";
constexpr std::string_view kPreviousUnknown =
    "Whether there is a previous image cannot be checked: bootc's status could not be read.";
// Shown under the check button only when changes are allowed but bootc is missing, because the
// changes hint takes precedence.
constexpr std::string_view kCheckNeedsBootc =
    "Checking for updates needs bootc, which is not installed on this system.";

// A status problem outranks a staged image. If both are set, the overview still says the status
// cannot be checked.
std::string operating_system_status(const UpdatesState& state) {
    if (state.os_image.status_problem) return "Update status cannot be checked";
    return state.os_image.staged ? "Update staged \u00b7 restart required" : "No staged update";
}

// Why the controls that change the system are not offered.
std::string changes_hint(const UpdatesState& state) {
    // Callers in this file only call this when changes_unavailable holds a reason. For example,
    // the reason "offline" gives "Changes cannot be made here: offline."
    return "Changes cannot be made here: " + state.changes_unavailable.value_or("") + ".";
}

// Used for card text that has no ready-made style; the caller chooses between body and small size.
WidgetBox text(std::string_view content, double size) {
    auto made = std::make_unique<Text>(std::string(content));
    made->with_size(size);
    return made;
}

// `enabled` false: shown, but not offered, because pressing it could only fail.
WidgetBox button_row(std::string_view control_id, std::string_view label,
                     std::string_view action_id, bool enabled = true) {
    // The flexible spacer takes the rest of the row's width, which keeps the button at the start
    // of the row.
    auto row = std::make_unique<Row>();
    auto button = update_action_button(control_id, label, action_id);
    // A disabled button still keeps its action binding; it just cannot be pressed.
    button->set_enabled(enabled);
    row->push(std::move(button));
    row->push(Spacer::flexible());
    return row;
}

// The op field names the binding lookup that returned nothing, so the log line can be traced to
// the missing action.
void warn_missing(std::string_view message, std::string_view op) {
    mirn::log::warn(message, {{mirn::log::field::kOp, op}});
}

// A new notice is brought into view where it shows.
WidgetBox notice_card(const UpdatesState& state, bool new_notice) {
    // The notice is dereferenced without a check because notice_after only calls this when
    // state.notice holds a value.
    auto said = std::make_unique<Text>(*state.notice);
    said->with_size(kBodyTextSize);
    // Only a notice new to the page is scrolled to, so rebuilding the page for other reasons does
    // not jump the view back to an old notice.
    if (new_notice) said->brought_into_view();
    WidgetList body;
    body.push_back(std::move(said));
    return card(notice_title(state), card_column(std::move(body)));
}

WidgetBox overview_card(const UpdatesState& state) {
    WidgetList body;
    // Before the first read, the overview shows only the "reading status" hint and no value rows.
    if (!state.loaded) {
        body.push_back(hint_text(msg::kReadingStatus));
        return card("Update overview", card_column(std::move(body)));
    }
    body.push_back(value_row("Operating system", operating_system_status(state)));
    // The firmware row appears only when the inventory query succeeded. On failure, the firmware
    // card reports the error itself.
    if (state.firmware_updates) {
        body.push_back(value_row("Device firmware", state.firmware_updates->empty()
                                                        ? "Up to date"
                                                        : "Updates available"));
    }
    return card("Update overview", card_column(std::move(body)));
}

WidgetBox software_card(const UpdatesState& state) {
    WidgetList body;
    // A status problem is checked first, so an unreadable status never falls through to "up to
    // date".
    if (const auto& problem = state.os_image.status_problem) {
        // Nobody could tell whether an image is staged: the card says so instead of "up to date".
        // A bootc that runs and fails is there all the same: the card says which happened.
        body.push_back(text(problem->kind == StatusQueryProblem::Kind::NotInstalled ? kCannotCheck
                                                                                   : kCannotRead,
                            kBodyTextSize));
        body.push_back(text("Reason: " + problem->reason, kSmallTextSize));
    } else if (state.os_image.staged) {
        body.push_back(text("Update ready: " + *state.os_image.staged, kBodyTextSize));
        body.push_back(text("Restart to apply the staged image.", kSmallTextSize));
        // The restart button is disabled while changes are unavailable, and the reason is shown
        // directly under it.
        body.push_back(button_row("settings.updates.restart", "Restart & update", kRestartAction,
                                  !state.changes_unavailable));
        if (state.changes_unavailable) body.push_back(hint_text(changes_hint(state)));
    } else {
        body.push_back(text("Your system is up to date.", kBodyTextSize));
    }
    return card("Software updates", card_column(std::move(body)));
}

// Used both after an install that needs a restart and when the list is empty but a finished
// install still awaits a restart.
void restart_now(const UpdatesState& state, WidgetList& body) {
    body.push_back(button_row("settings.updates.firmware.restart", "Restart now", kRestartAction,
                              !state.changes_unavailable));
}

// The notes of one update: what it changes, and what must hold before it installs.
WidgetList firmware_notes(const fw::FirmwareUpdate& update) {
    WidgetList notes;
    // Returns an empty list when the update has neither a description nor conditions. Conditions
    // are joined with ", ", so {"A", "B"} gives "Before installing: A, B".
    if (update.description) notes.push_back(hint_text(*update.description));
    if (!update.conditions.empty()) {
        std::string joined;
        for (const std::string& condition : update.conditions) {
            if (!joined.empty()) joined += ", ";
            joined += condition;
        }
        notes.push_back(hint_text("Before installing: " + joined));
    }
    return notes;
}

// Every update the reading kept, then the notes of those that have any, each built as it comes
// into view.
void push_firmware_updates(WidgetList& body, const std::vector<fw::FirmwareUpdate>& updates,
                           const FirmwareListHeights& heights) {
    // The updates are copied into a shared vector so that the row builders, which may run later as
    // rows scroll into view, never refer to the caller's vector.
    auto shown = std::make_shared<const std::vector<fw::FirmwareUpdate>>(updates);
    // Only updates that have notes get a row in the second list. For example, if only updates[1]
    // has a description, noted is {1}, and note row 0 builds the notes of updates[1].
    auto noted = std::make_shared<std::vector<std::size_t>>();
    for (std::size_t i = 0; i < updates.size(); ++i) {
        if (updates[i].description || !updates[i].conditions.empty()) noted->push_back(i);
    }
    // This is the first lazy list, with one row per update. heights.updates keeps measured row
    // heights across page rebuilds.
    push_item_list(body,
                   {.count = updates.size(),
                    .row = [shown](std::size_t i) { return firmware_update_row((*shown)[i]); },
                    .find = {},
                    .heights = heights.updates,
                    .spacing = kCardRowSpacing},
                   "firmware update", read_whole(updates.size()));
    // This second list maps its row index through noted back to the update index, so updates
    // without notes leave no empty rows.
    push_item_list(body, {.count = noted->size(),
                          .row = [shown, noted](std::size_t i) -> WidgetBox {
                              return column_with_spacing(firmware_notes((*shown)[(*noted)[i]]),
                                                         kCardRowSpacing);
                          },
                          .find = {},
                          .heights = heights.notes,
                          .spacing = kCardRowSpacing},
                   "firmware note");
}

WidgetBox firmware_card(const UpdatesState& state, const FirmwareListHeights& heights) {
    WidgetList body;
    // When there is no inventory, the error text is shown as it came. The refresh button stays
    // enabled, and its label shows whether a refresh is running.
    if (!state.firmware_updates) {
        body.push_back(value_row("Status", "Firmware inventory could not be queried"));
        // The text names what failed: fwupd's own report says "fwupd reported: ", while fwupd
        // missing or silent past this program's limit is no report of fwupd's.
        body.push_back(hint_text(state.firmware_updates.error()));
        body.push_back(button_row("settings.updates.firmware.refresh",
                                  state.firmware_refresh_running ? "Refreshing\u2026" : "Try again",
                                  kRefreshFirmwareAction));
    } else if (!state.firmware_updates->empty()) {
        push_firmware_updates(body, *state.firmware_updates, heights);
        body.push_back(hint_text(kFwupdNote));
        // The install phase decides the last control: an install button when idle, progress while
        // running, and the outcome once finished.
        switch (state.install.phase) {
            case Phase::Idle:
                body.push_back(button_row("settings.updates.firmware.install",
                                          "Install firmware upgrades", kInstallFirmwareAction));
                break;
            case Phase::Running:
                // The percent is taken as 0 to 100 and scaled to the bar's fraction, so 45 becomes
                // 0.45F.
                body.push_back(std::make_unique<ProgressBar>(
                    static_cast<float>(state.install.percent) / 100.0F));
                body.push_back(value_row("Installing", state.install.message));
                break;
            case Phase::Finished:
                body.push_back(value_row("Installation", state.install.restart_required
                                                             ? "Installed \u00b7 restart required"
                                                             : "Installed successfully"));
                // The restart button is added only when the finished install asks for a restart.
                if (state.install.restart_required) restart_now(state, body);
                break;
        }
    } else {
        body.push_back(value_row("Status", "Device firmware is up to date"));
        // An empty list can follow a finished install, so a pending restart takes the place of the
        // check button.
        if (state.install.phase == Phase::Finished && state.install.restart_required) {
            body.push_back(value_row("Activation", "Restart required"));
            restart_now(state, body);
        } else {
            body.push_back(button_row(
                "settings.updates.firmware.refresh",
                state.firmware_refresh_running ? "Checking firmware\u2026" : "Check firmware",
                kRefreshFirmwareAction));
        }
    }
    return card("Device firmware", card_column(std::move(body)));
}

WidgetBox history_card(const std::vector<fw::FirmwareHistoryEntry>& history) {
    WidgetList body;
    // At most kHistoryShown (8) entries are shown, taken from the front of the history in the
    // order given.
    for (std::size_t i = 0; i < std::min(history.size(), kHistoryShown); ++i) {
        const fw::FirmwareHistoryEntry& entry = history[i];
        body.push_back(value_row(entry.device_name, firmware_history_text(entry)));
        // The fwupd error is shown as a separate hint under the entry's row, and only for entries
        // that carry one.
        if (entry.error) body.push_back(hint_text("fwupd error: " + *entry.error));
    }
    return card("Firmware history", card_column(std::move(body)));
}

WidgetBox switch_row(std::string_view label, std::string_view key, std::string_view action,
                     const ControlDocument& controls, std::string_view missing, bool enabled) {
    // The toggle's control id is "settings." plus the key, its widget id is the bare key, and its
    // value comes from that key in the document.
    auto toggle =
        std::make_unique<Toggle>("settings." + std::string(key), controls.key(std::string(key)));
    toggle->with_id(std::string(key));
    toggle->set_enabled(enabled);
    // If no binding exists, the toggle is still shown and reflects the document, but it is left
    // without an action, and a warning is logged.
    if (auto binding = updates_switch_binding(action)) {
        toggle->on_action(std::move(*binding));
    } else {
        warn_missing(missing, "updates_switch_binding");
    }
    return labeled_row(label, std::move(toggle));
}

WidgetBox details_card(const UpdatesState& state, const ControlDocument& controls) {
    WidgetList body;
    // This one flag enables or disables the toggles, the dropdown and the check button alike.
    const bool can_change = !state.changes_unavailable;
    body.push_back(value_row("Current version", state.os_image.pretty_name));
    body.push_back(value_row("Last checked", state.prefs.last_checked));
    // Without bootc's answer there is no telling which image reference the machine follows.
    body.push_back(value_row("Release channel", state.os_image.status_problem
                                                    ? std::string(kStatusNotRead)
                                                    : std::string("Managed by the installed bootc "
                                                                  "image reference")));
    // An Unknown switch state shows a text row instead of a toggle that could not reflect a real
    // value.
    if (state.automatic_state == SwitchState::Unknown) {
        body.push_back(value_row("Automatic updates", kUnavailable));
    } else {
        body.push_back(switch_row("Automatic updates", kAutoKey, kAutomaticAction, controls,
                                  "automatic updates are part of the static resource contract",
                                  can_change));
    }
    // If no schedule label was read, a text row replaces the dropdown.
    if (!state.schedule_label) {
        body.push_back(value_row("Download schedule", kUnavailable));
    } else {
        // The three options come from the schedule constants, and the dropdown's value is the
        // schedule key in the document.
        auto dropdown = std::make_unique<Dropdown>(
            std::vector<std::string>{std::string(kScheduleSystem), std::string(kScheduleDaily),
                                     std::string(kScheduleWeekly)},
            controls.key(std::string(kScheduleKey)));
        if (auto binding = update_schedule_binding()) {
            dropdown->on_action(std::move(*binding));
        } else {
            warn_missing("update schedule is part of the static resource contract",
                         "update_schedule_binding");
        }
        // The placeholder shows the schedule label that was read from the state.
        dropdown->with_placeholder(*state.schedule_label);
        dropdown->with_id(std::string(kScheduleKey));
        dropdown->set_enabled(can_change);
        body.push_back(labeled_control_row("Download schedule", std::move(dropdown)));
    }
    // An Unknown metered state means the policy service gave no answer, so a text row replaces the
    // toggle.
    if (state.metered_state == SwitchState::Unknown) {
        body.push_back(value_row("Metered connections", "policy service is unavailable"));
    } else {
        body.push_back(switch_row(
            "Download on metered connections", kMeteredKey, kMeteredAction, controls,
            "metered update policy is part of the static resource contract", can_change));
    }
    // A check stages through a unit and reads the result from bootc: without systemctl or without
    // bootc it could only fail.
    const bool bootc_missing =
        state.os_image.status_problem &&
        state.os_image.status_problem->kind == StatusQueryProblem::Kind::NotInstalled;
    // Only a missing bootc disables the check. Any other status problem leaves it enabled.
    body.push_back(
        button_row("settings.updates.check",
                   state.check_running ? "Checking for updates\u2026" : "Check for updates",
                   kCheckAction, can_change && !bootc_missing));
    // At most one hint is shown under the check button, and the changes hint takes precedence over
    // the bootc hint.
    if (!can_change) {
        body.push_back(hint_text(changes_hint(state)));
    } else if (bootc_missing) {
        body.push_back(hint_text(kCheckNeedsBootc));
    }
    return card("Details", card_column(std::move(body)));
}

WidgetBox health_card(const UpdatesState& state) {
    WidgetList body;
    // A status problem outranks any reported rollback protection. Without a problem, a missing
    // report reads "Not reported".
    body.push_back(value_row(
        "Rollback health", state.os_image.status_problem
                               ? std::string(kStatusNotRead)
                               : state.diagnostics.rollback_protection.value_or("Not reported")));
    // A published release-notes URL is shown even when the status could not be read. Only the
    // fallback text depends on the status problem.
    body.push_back(value_row(
        "Release notes", state.diagnostics.release_notes_url.value_or(
                             state.os_image.status_problem
                                 ? std::string(kStatusNotRead)
                                 : std::string("The image does not publish a documentation URL"))));
    for (const std::string& line : state.diagnostics.journal_lines) body.push_back(hint_text(line));
    // An empty journal gets an explicit line, so the card never appears with no history rows.
    if (state.diagnostics.journal_lines.empty()) {
        body.push_back(
            hint_text("No bootc update-service history is available in the system journal."));
    }
    return card("History & recovery health", card_column(std::move(body)));
}

WidgetBox rollback_card(const UpdatesState& state) {
    // The layout follows rollback_card_texts: texts[0] is the title, texts[1] is body text, the
    // middle entries are hints, and the last is the button label when a rollback label exists.
    // With the review open there are six texts, so last is 5 and indices 1 to 4 are shown as text.
    const std::vector<std::string> texts = rollback_card_texts(state);
    WidgetList body;
    const bool has_button = state.rollback_label.has_value();
    // Without a button, every text after the title is shown. For example, the status-problem case
    // has two texts, so only texts[1] is shown.
    const std::size_t last = has_button ? texts.size() - 1 : texts.size();
    for (std::size_t i = 1; i < last; ++i) {
        body.push_back(i == 1 ? text(texts[i], kBodyTextSize) : hint_text(texts[i]));
    }
    if (has_button) {
        // Only the confirming button is gated by changes_unavailable. The button that opens the
        // review is always enabled.
        if (state.rollback_review_open) {
            body.push_back(button_row(kRollbackConfirmControl, texts.back(),
                                      kRollbackAction, !state.changes_unavailable));
            if (state.changes_unavailable) body.push_back(hint_text(changes_hint(state)));
        } else {
            body.push_back(
                button_row(kRollbackControl, texts.back(), kReviewRollbackAction));
        }
    }
    return card(texts.front(), card_column(std::move(body)));
}

// The card is built entirely from how_updates_work_texts, with each paragraph shown as a hint.
WidgetBox how_card() {
    WidgetList body;
    for (std::string_view paragraph : how_updates_work_texts())
        body.push_back(hint_text(paragraph));
    return card("How updates work", card_column(std::move(body)));
}

}  // namespace

std::string_view notice_title(const UpdatesState& state) {
    // Success chooses "Done", and anything else chooses the failure title.
    return state.notice_is_success ? "Done" : "That did not work";
}

std::unique_ptr<Button> update_action_button(std::string_view control_id, std::string_view label,
                                             std::string_view action_id) {
    auto button = std::make_unique<Button>(std::string(control_id), std::string(label));
    // If the action has not been published, the button is still returned and shown, but without an
    // action, and a warning names the action id.
    if (auto binding = updates_action_binding(action_id)) {
        button->on_action(std::move(*binding));
    } else {
        mirn::log::warn("Updates action " + std::string(action_id) + " must be published",
                        {{mirn::log::field::kOp, "updates_action_binding"}});
    }
    return button;
}

std::vector<std::string> rollback_card_texts(const UpdatesState& state) {
    // The title comes first. The cases are checked in order: review open with a label, a label
    // alone, a status problem, and no previous image.
    std::vector<std::string> texts{"Go back to the previous image"};
    if (state.rollback_label && state.rollback_review_open) {
        texts.push_back("Roll back to " + *state.rollback_label + "?");
        texts.emplace_back(kRevertsSystem);
        texts.emplace_back(kFilesStay);
        texts.emplace_back(kOwnApps);
        texts.emplace_back("Roll back and restart later");
    } else if (state.rollback_label) {
        texts.push_back("Previous image: " + *state.rollback_label);
        texts.emplace_back(kRollbackExplained);
        texts.emplace_back("Roll back\u2026");
    } else if (state.os_image.status_problem) {
        texts.emplace_back(kPreviousUnknown);
    } else {
        texts.emplace_back(kNoPreviousImage);
        texts.emplace_back(kNoPreviousExplained);
    }
    return texts;
}

std::array<std::string_view, 2> how_updates_work_texts() {
    // These two fixed paragraphs are shown in order by how_card.
    return {
        "Mirn updates are atomic: a new image is staged and applied on restart, so an update "
        "never half-installs.",
        "If a new image fails to reach a login screen three times in a row, this machine goes "
        "back to the previous one by itself. If there is nothing to go back to, it starts in "
        "Repair Mode instead of leaving you at a black screen \u2014 choose it from the boot "
        "menu at any time."};
}

std::string firmware_update_text(const fw::FirmwareUpdate& update) {
    // Both versions are needed for the arrow form, so "1.2" and "1.3" give "1.2 → 1.3". A current
    // version without a target gives "Update available".
    if (update.current_version && update.target_version) {
        return *update.current_version + " \u2192 " + *update.target_version;
    }
    if (update.target_version) return "Update to " + *update.target_version;
    return "Update available";
}

WidgetBox firmware_update_row(const fw::FirmwareUpdate& update) {
    return value_row(update.device_name, firmware_update_text(update));
}

std::string firmware_history_text(const fw::FirmwareHistoryEntry& entry) {
    // For example, previous "1.0", installed "1.1" and state "success" give "1.0 → 1.1 · success".
    // With neither version, only the state is shown.
    if (entry.previous_version && entry.installed_version) {
        return *entry.previous_version + " \u2192 " + *entry.installed_version + " \u00b7 " +
               entry.state;
    }
    if (entry.installed_version) return *entry.installed_version + " \u00b7 " + entry.state;
    return entry.state;
}

mirn::toolkit::WidgetBox updates_view(const UpdatesState& state, mirn::collab::Document& document,
                                      bool new_notice, const FirmwareListHeights& heights) {
    // The document is wrapped so that the toggles and the dropdown read their values by key.
    const ControlDocument controls(document);
    WidgetList page;
    // The notice follows the card it answers: nothing above the pressed control moves for it.
    const auto notice_after = [&](NoticePlace place) {
        if (state.notice && state.notice_place == place) {
            page.push_back(notice_card(state, new_notice));
        }
    };
    // Until the state is loaded, the per-card placements are never reached. Any notice is
    // therefore placed at the top, and a loaded page places a page-level notice there too.
    if (!state.loaded || state.notice_place == NoticePlace::page) notice_after(state.notice_place);
    page.push_back(overview_card(state));
    if (state.loaded) {
        page.push_back(software_card(state));
        notice_after(NoticePlace::software);
        page.push_back(firmware_card(state, heights));
        notice_after(NoticePlace::firmware);
        // The history card is left out both when the history is missing and when it is empty.
        if (state.firmware_history && !state.firmware_history->empty()) {
            page.push_back(history_card(*state.firmware_history));
        }
        page.push_back(details_card(state, controls));
        notice_after(NoticePlace::details);
        page.push_back(health_card(state));
        page.push_back(rollback_card(state));
        notice_after(NoticePlace::rollback);
    }
    // The explanatory card is added whether or not the state has loaded.
    page.push_back(how_card());
    return page_column(std::move(page));
}

}  // namespace settings::panes::updates
