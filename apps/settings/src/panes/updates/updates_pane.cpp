/*
 * Runs the Updates settings page. It reads the device's update state once through a worker. After
 * that, each sync_state applies worker steps, takes in finished check, refresh and install work,
 * keeps the shared control document in line with the state and takes requests from the inbox. A
 * request, whether it comes from the inbox or from the running operation's status, is first
 * written into the document as one raised trigger or one value by stage_operation and then handed
 * to run_steps. Outcomes are answered through report_completion under each operation's key. Their
 * notices stand either under the control that caused them or at the foot of the firmware card.
 * Preferences are followed on disk and saved off the UI thread, writing only what the pane
 * changed.
 */
#include "panes/updates/updates_pane.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "log/log.hpp"
#include "panes/updates/date_time_text.hpp"
#include "panes/updates/update_entries.hpp"
#include "panes/updates/updates_catalogue.hpp"
#include "panes/updates/updates_keys.hpp"
#include "panes/updates/updates_messages.hpp"
#include "panes/updates/updates_view.hpp"
#include "payloads/operation_commands.hpp"
#include "payloads/operation_key.hpp"
#include "preferences/preferences.hpp"

namespace settings::panes::updates {
namespace {

namespace fw = mirn::os_actions::firmware;
namespace up = actions::update;
using actions::UpdateOperation;

constexpr std::string_view kUpdateCommand = actions::command::kUpdateOperation;

}  // namespace

// Everything the page needs before it can act, read once on the worker.
struct UpdatesPane::InitialReading {
    UpdateServices services;
    OsImageStatus os_image;
    // Stays Unknown when the backend cannot tell; adopt_initial_reading then keeps the preference
    // read from the file.
    SwitchState automatic_state = SwitchState::Unknown;
    std::optional<std::string> rollback_label;
    UpdateDiagnostics diagnostics;
    std::optional<std::string> changes_unavailable;
    std::optional<std::string> schedule_label;
    SwitchState metered_state = SwitchState::Unknown;
    // Like the state fields they fill, these hold either the list or the text of why it could not
    // be read.
    Listed<fw::FirmwareUpdate> firmware_updates;
    Listed<fw::FirmwareHistoryEntry> firmware_history;
};

UpdatesPane::UpdatesPane(std::shared_ptr<BackendChoice> choice, Clock clock)
    : choice_(std::move(choice)), clock_(clock ? std::move(clock) : Clock(current_date_time_text)) {
    // Failed jobs become an empty optional, which receive_check_result and receive_refresh_result
    // read as a stopped worker.
    check_job_.on_failure([](const JobFailure&) { return std::optional<UpdateCheckResult>(); });
    refresh_job_.on_failure(
        [](const JobFailure&) { return std::optional<FirmwareRefreshResult>(); });
    state_.prefs = load_preferences().updates;
    // saved_prefs_ starts equal to what was loaded, so the first persist_prefs compares against
    // the file's values.
    saved_prefs_ = state_.prefs;
    // Each change to the preferences file reloads the updates section and passes it to
    // show_stored_prefs.
    follow_files(
        preferences_file(), [] { return load_preferences().updates; },
        [this](UpdatePrefs stored) { show_stored_prefs(std::move(stored)); });
    // Both lists start as failures with an empty text until a reading replaces them.
    state_.firmware_updates = std::unexpected(std::string());
    state_.firmware_history = std::unexpected(std::string());
    // Posted last, once every field the reading fills has its default.
    start_initial_reading();
}

void UpdatesPane::show_stored_prefs(UpdatePrefs stored) {
    // Automatic updates are the update service's to say, once it has answered.
    if (stored.channel == state_.prefs.channel && stored.last_checked == state_.prefs.last_checked) {
        return;
    }
    // saved_prefs_ takes the stored values too, so the next save does not see them as the pane's
    // own change and write them back.
    state_.prefs.channel = saved_prefs_.channel = stored.channel;
    state_.prefs.last_checked = saved_prefs_.last_checked = stored.last_checked;
    shown_prefs_.channel = stored.channel;
    shown_prefs_.last_checked = stored.last_checked;
    state_changed();
}

// Unsaved means a preference save still running or an operation still queued.
bool UpdatesPane::holds_unsaved_change() const { return saves_.pending() || !queued_.empty(); }

UpdatesPane::~UpdatesPane() = default;

std::vector<mirn::actions::Resource> UpdatesPane::resources() const { return {updates_resource()}; }

void UpdatesPane::start_initial_reading() {
    // The job runs off the UI thread and returns a Step; sync_state applies it to the pane when
    // worker_.poll hands it over.
    auto posted = worker_.post(
        [choice = choice_](std::stop_token) -> Step {
            InitialReading reading;
            // The services come first because every later reading goes through them.
            reading.services = choice->services();
            const UpdateServices& services = reading.services;
            reading.os_image = services.os_image();
            reading.automatic_state = services.backend->automatic_updates_state();
            reading.rollback_label = services.backend->rollback_target();
            // The diagnostics take the rollback label, so it must be read before them.
            reading.diagnostics = services.diagnostics(reading.rollback_label);
            reading.changes_unavailable = services.changes_unavailable();
            reading.schedule_label = services.backend->update_schedule();
            reading.metered_state = services.backend->metered_updates_allowed();
            reading.firmware_updates = list_or_text(fw::get_firmware_updates());
            reading.firmware_history = list_or_text(fw::get_firmware_history());
            return [reading = std::move(reading)](UpdatesPane& pane) mutable {
                pane.adopt_initial_reading(std::move(reading));
            };
        },
        [](const JobFailure& failure) -> Step {
            // A failed job still yields a Step, so the failure reaches the page through the same
            // poll.
            return [text = failure.text](UpdatesPane& pane) { pane.fail_initial_reading(text); };
        });
    // If the job cannot even be posted, the page fails at once with kWindowClosing as the reason.
    if (!posted) fail_initial_reading(std::string(msg::kWindowClosing));
}

void UpdatesPane::fail_initial_reading(const std::string& why) {
    // Nothing can be read or changed; the page says so and every request fails.
    state_.loaded = true;
    state_.set_notice(msg::with(msg::kWorkerFailedPrefix, why));
    state_changed();
}

void UpdatesPane::adopt_initial_reading(InitialReading reading) {
    services_ = std::move(reading.services);
    state_.os_image = std::move(reading.os_image);
    state_.automatic_state = reading.automatic_state;
    // Only a known state overrides the automatic-updates preference read from the file.
    if (auto on = known(reading.automatic_state)) state_.prefs.auto_ = *on;
    state_.rollback_label = std::move(reading.rollback_label);
    state_.diagnostics = std::move(reading.diagnostics);
    state_.changes_unavailable = std::move(reading.changes_unavailable);
    state_.schedule_label = std::move(reading.schedule_label);
    state_.metered_state = reading.metered_state;
    state_.firmware_updates = std::move(reading.firmware_updates);
    state_.firmware_history = std::move(reading.firmware_history);
    state_.loaded = true;
    state_changed();
}

void UpdatesPane::sync_state(mirn::toolkit::SyncContext&) {
    // Worker steps are applied before the loaded check, so the initial reading can set loaded and
    // be acted on in the same sync.
    saves_.deliver();
    while (auto step = worker_.poll()) (*step)(*this);
    inbox_.collect();
    // Until loaded, requests stay in the inbox, and only the standing answer and the waiting flag
    // are updated.
    if (state_.loaded) {
        receive_check_result();
        receive_refresh_result();
        drain_install_events();
        if (document_needs_refresh_) refresh_document();
        // At most one new request is staged and run per sync.
        if (auto request = inbox_.next()) {
            stage_operation(request->operation);
            run_steps();
        }
        serve_running_operation();
    }
    answer_by_control();
    // The page shows it is waiting while anything is unread, running or unsaved.
    set_waiting(!state_.loaded || check_job_.is_active() || refresh_job_.is_active() ||
                install_stream_ != nullptr || worker_.busy() || saves_.pending());
}

void UpdatesPane::answer_by_control() {
    // A notice placed anywhere but under a named control gives nullopt, so no answer stands by a
    // control.
    std::optional<StandingAnswer> wanted;
    if (state_.notice && state_.notice_place == NoticePlace::control &&
        !state_.notice_control.empty()) {
        wanted = StandingAnswer{std::string(state_.notice_control), *state_.notice};
    }
    keep_answer(std::move(wanted));
}

void UpdatesPane::receive_check_result() {
    // Nothing polled means no result yet; an empty inner optional means the job failed; otherwise
    // it holds the check's result.
    auto polled = check_job_.poll();
    if (!polled) return;
    // Every outcome, success or failure, is placed under the check button.
    state_.notice_place = NoticePlace::control;
    state_.notice_control = kCheckControl;
    state_.check_running = false;
    state_changed();
    if (!*polled) {
        state_.set_notice(msg::with(msg::kCheckFailedPrefix, "worker stopped"));
        report_completion(up::Check{}, false, msg::kCheckWorkerStopped);
        return;
    }
    UpdateCheckResult& result = **polled;
    if (!result) {
        state_.set_notice(msg::with(msg::kCheckFailedPrefix, result.error()));
        report_completion(up::Check{}, false, *state_.notice);
        return;
    }
    state_.os_image = std::move(result->os_image);
    state_.rollback_label = std::move(result->rollback_label);
    state_.diagnostics = std::move(result->diagnostics);
    // The update was fetched, but bootc gave no status after it: nobody can tell whether an
    // image is staged, and "up to date" would claim what nobody read.
    if (const auto& problem = state_.os_image.status_problem) {
        state_.set_notice(msg::with(msg::kCheckFailedPrefix, problem->reason));
        report_completion(up::Check{}, false, *state_.notice);
        return;
    }
    // last_checked is stamped and saved only after a check whose status could be read.
    state_.prefs.last_checked = clock_();
    shown_prefs_.last_checked = state_.prefs.last_checked;
    state_.set_notice(std::string(state_.os_image.staged ? msg::kCheckedStaged : msg::kCheckedUpToDate),
                      true);
    persist_prefs();
    report_completion(up::Check{}, true, msg::kCheckFinished);
}

void UpdatesPane::receive_refresh_result() {
    auto polled = refresh_job_.poll();
    if (!polled) return;
    state_.notice_place = NoticePlace::control;
    state_.notice_control = kFirmwareRefreshControl;
    state_.firmware_refresh_running = false;
    state_changed();
    std::optional<std::string> failure;
    // Both failure paths share the tail below: both lists hold the failure text and the notice
    // gets the refresh prefix; success instead clears the notice.
    if (!*polled) {
        failure = std::string(msg::kRefreshWorkerStopped);
    } else if (auto& result = **polled; !result) {
        failure = result.error();
    } else {
        state_.firmware_updates = std::move(result->updates);
        state_.firmware_history = std::move(result->history);
        state_.set_notice(std::nullopt);
        report_completion(up::RefreshFirmware{}, true, msg::kFirmwareRefreshed);
        return;
    }
    state_.firmware_updates = std::unexpected(*failure);
    state_.firmware_history = std::unexpected(*failure);
    state_.set_notice(msg::with(msg::kRefreshFailedPrefix, *failure));
    report_completion(up::RefreshFirmware{}, false, *state_.notice);
}

void UpdatesPane::drain_install_events() {
    if (!install_stream_) return;
    bool ended = false;
    while (auto event = install_stream_->try_next()) {
        // A failed installation gives its button back, and its reason stands under it; a
        // finished one takes the button away, and is said at the foot of the firmware card.
        state_.notice_place = NoticePlace::firmware;
        state_changed();
        FirmwareInstallState& install = state_.install;
        if (const auto* started = std::get_if<fw::InstallStarted>(&*event)) {
            install = FirmwareInstallState{
                FirmwareInstallState::Phase::Running,
                "Preparing " + std::to_string(started->count) + " update(s)\u2026", 0, false};
        } else if (const auto* progress = std::get_if<fw::InstallProgress>(&*event)) {
            // A phase other than Running counts as 0 here. For example, from 40, an event at 0
            // shows 40, one at 30 shows 40, and one at 55 shows 55.
            const std::uint8_t before =
                install.phase == FirmwareInstallState::Phase::Running ? install.percent : 0;
            // The shown percentage never goes down; a step without a figure keeps the last one.
            const std::uint8_t shown =
                progress->percent == 0 ? before : std::max(before, progress->percent);
            install = FirmwareInstallState{FirmwareInstallState::Phase::Running, progress->message,
                                           shown, false};
        } else if (const auto* finished = std::get_if<fw::InstallFinished>(&*event)) {
            install = FirmwareInstallState{
                FirmwareInstallState::Phase::Finished, {}, 0, finished->restart_required};
            state_.set_notice(std::string(finished->restart_required ? msg::kInstallDoneRestart
                                                                     : msg::kInstallDone),
                              true);
            // The lists are read again on the worker, because the installation changed them.
            reread_firmware_lists();
            report_completion(up::InstallFirmware{}, true, msg::kInstallFinished);
            ended = true;
        } else if (const auto* failed = std::get_if<fw::InstallFailed>(&*event)) {
            install = FirmwareInstallState{};
            state_.notice_place = NoticePlace::control;
            state_.notice_control = kFirmwareInstallControl;
            state_.set_notice(msg::with(msg::kInstallFailedPrefix, failed->message));
            report_completion(up::InstallFirmware{}, false, *state_.notice);
            ended = true;
        }
    }
    // After a finished or failed event the stream is dropped, and the closed check below is
    // skipped.
    if (ended) {
        install_stream_.reset();
        return;
    }
    // A stream that closed without a final event ends the installation as failed rather than
    // holding the firmware work and the operation for ever.
    if (install_stream_->closed()) {
        install_stream_.reset();
        state_.install = FirmwareInstallState{};
        state_.notice_place = NoticePlace::control;
        state_.notice_control = kFirmwareInstallControl;
        state_.set_notice(msg::with(msg::kInstallFailedPrefix, msg::kInstallNoResult));
        report_completion(up::InstallFirmware{}, false, *state_.notice);
        state_changed();
    }
}

void UpdatesPane::refresh_document() {
    mirn::collab::Document& doc = document();
    // Unlike stage_neutral, this also records what was written as shown_prefs_ and clears the
    // refresh request.
    write_flag(doc, kAutoKey, state_.prefs.auto_);
    for (std::string_view key : kTriggerKeys) write_flag(doc, key, false);
    if (state_.schedule_label) write_text(doc, kScheduleKey, *state_.schedule_label);
    // Schedule and metered entries are written only when known, so an unknown value leaves the
    // document's entry as it was.
    if (auto allowed = known(state_.metered_state)) write_flag(doc, kMeteredKey, *allowed);
    shown_prefs_ = state_.prefs;
    document_needs_refresh_ = false;
}

void UpdatesPane::serve_running_operation() {
    // With no status attached there is no running operation to follow, but queued steps still run.
    if (!inbox_.status_attached()) {
        run_steps();
        return;
    }
    const OperationStatus status = inbox_.status().get();
    if (const auto* running = std::get_if<operation_status::Running>(&status)) {
        // A running key reads "<command>:<operation text>"; only keys under this pane's command
        // are parsed.
        const std::string prefix = std::string(kUpdateCommand) + ":";
        if (running->key.starts_with(prefix)) {
            auto operation = actions::parse_operation_text<UpdateOperation>(
                std::string_view(running->key).substr(prefix.size()));
            // An operation already in progress is not staged again; any other case falls through
            // to the neutral document.
            if (operation && !doing(*operation)) {
                stage_operation(*operation);
                run_steps();
                return;
            }
        }
    }
    stage_neutral();
}

void UpdatesPane::stage_neutral() {
    mirn::collab::Document& doc = document();
    // Lowers every trigger, then restores the values from the state, so no request stays raised.
    for (std::string_view key : kTriggerKeys) write_flag(doc, key, false);
    write_flag(doc, kAutoKey, state_.prefs.auto_);
    if (state_.schedule_label) write_text(doc, kScheduleKey, *state_.schedule_label);
    if (auto allowed = known(state_.metered_state)) write_flag(doc, kMeteredKey, *allowed);
}

void UpdatesPane::stage_operation(const UpdateOperation& operation) {
    // Clearing first leaves at most one trigger raised once the operation's own entry is written.
    stage_neutral();
    mirn::collab::Document& doc = document();
    std::visit(
        [&](const auto& op) {
            using T = std::decay_t<decltype(op)>;
            if constexpr (std::is_same_v<T, up::Check>) {
                write_flag(doc, kCheckKey, true);
            } else if constexpr (std::is_same_v<T, up::Restart>) {
                write_flag(doc, kRestartKey, true);
            } else if constexpr (std::is_same_v<T, up::ReviewRollback>) {
                // The review raises the rollback key, while the rollback itself raises the confirm
                // key.
                write_flag(doc, kRollbackKey, true);
            } else if constexpr (std::is_same_v<T, up::Rollback>) {
                write_flag(doc, kRollbackConfirmKey, true);
            } else if constexpr (std::is_same_v<T, up::RefreshFirmware>) {
                write_flag(doc, kFirmwareRefreshKey, true);
            } else if constexpr (std::is_same_v<T, up::InstallFirmware>) {
                write_flag(doc, kFirmwareInstallKey, true);
            } else if constexpr (std::is_same_v<T, up::SetAutomatic>) {
                write_flag(doc, kAutoKey, op.enabled);
            } else if constexpr (std::is_same_v<T, up::SetSchedule>) {
                write_text(doc, kScheduleKey, op.schedule);
            } else {
                // This branch reads op.allowed, so only an operation with that field, such as
                // SetMetered, can reach it.
                write_flag(doc, kMeteredKey, op.allowed);
            }
        },
        operation);
}

bool UpdatesPane::doing(const UpdateOperation& operation) const {
    // A check is tracked by its own flag. Refresh and install share one test, so either one blocks
    // both. Any other operation counts as in progress while it is in queued_.
    if (std::holds_alternative<up::Check>(operation)) return state_.check_running;
    if (std::holds_alternative<up::RefreshFirmware>(operation) ||
        std::holds_alternative<up::InstallFirmware>(operation)) {
        return state_.firmware_refresh_running || install_stream_ != nullptr;
    }
    return std::ranges::find(queued_, operation) != queued_.end();
}

void UpdatesPane::finish_queued(const UpdateOperation& operation) {
    const auto found = std::ranges::find(queued_, operation);
    if (found != queued_.end()) queued_.erase(found);
}

void UpdatesPane::report_completion(const UpdateOperation& operation, bool succeeded,
                                    std::string_view message) {
    auto key = actions::operation_key(kUpdateCommand, operation);
    // An operation with no key cannot be answered, and the last remembered failure stays as it
    // was.
    if (!key) return;
    failure_in_notice_.reset();
    // Remembered only while a notice is shown, so say_refusal_in_place can tell the failure is
    // already on the page.
    if (!succeeded && state_.notice) failure_in_notice_ = std::string(message);
    inbox_.answer(*key, succeeded ? DeviceLocalOutcome::success(message)
                                  : DeviceLocalOutcome::failure(message));
}

bool UpdatesPane::say_refusal_in_place(std::string_view, std::string_view,
                                       const std::string& refusal) {
    // The notice standing by its control says it already, whatever was answered since.
    return failure_in_notice_ == refusal ||
           (state_.notice == refusal && state_.notice_place == NoticePlace::control);
}

void UpdatesPane::persist_prefs() {
    // While another program holds the preferences the save waits for them off this thread. Only
    // what the pane changed is written, so that another program's change is kept.
    const UpdatePrefs before = std::exchange(saved_prefs_, state_.prefs);
    saves_.run([before, after = state_.prefs] { return save_section_change(before, after); },
               [](const std::expected<Preferences, std::string>& saved) {
                   if (saved) return;
                   // A failed save is only logged; the pane keeps showing the new values.
                   mirn::log::warn("failed to persist update prefs",
                                   {{mirn::log::field::kOp, "update_prefs_save"},
                                    {mirn::log::field::kError, saved.error()}});
               });
}

void UpdatesPane::reread_firmware_lists() {
    auto posted = worker_.post(
        [](std::stop_token) -> Step {
            auto updates = list_or_text(fw::get_firmware_updates());
            auto history = list_or_text(fw::get_firmware_history());
            return [updates = std::move(updates),
                    history = std::move(history)](UpdatesPane& pane) mutable {
                // The lists are replaced only when the step is applied on the UI thread, never
                // from the worker.
                pane.state_.firmware_updates = std::move(updates);
                pane.state_.firmware_history = std::move(history);
                pane.state_changed();
            };
        },
        [](const JobFailure& failure) -> Step {
            return [text = failure.text](UpdatesPane& pane) {
                pane.state_.firmware_updates = std::unexpected(text);
                pane.state_.firmware_history = std::unexpected(text);
                pane.state_changed();
            };
        });
    // If posting fails, both lists show kWindowClosing instead of their old contents.
    if (!posted) {
        state_.firmware_updates = std::unexpected(std::string(msg::kWindowClosing));
        state_.firmware_history = std::unexpected(std::string(msg::kWindowClosing));
    }
}

mirn::toolkit::WidgetBox UpdatesPane::view() const {
    // True only on the first view after the notice changes, because shown_notice_ is updated here
    // even though view is const.
    const bool new_notice = state_.notice && state_.notice != shown_notice_;
    shown_notice_ = state_.notice;
    return updates_view(state_, document(), new_notice, firmware_heights_);
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    auto pane = std::make_unique<UpdatesPane>();
    // The operation cells are attached after construction, when the initial reading has already
    // been posted.
    pane->with_operation_cells(inputs);
    return pane;
}

}  // namespace settings::panes::updates
