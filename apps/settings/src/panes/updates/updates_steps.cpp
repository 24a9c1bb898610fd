// The eight operation steps of the Updates pane, always run together and in this order. Each
// acts on its entry of the control document and ends the operation it serves; the blocking
// calls go to the ordered worker, whose results a later sync applies in order.

#include <algorithm>
#include <utility>
#include <variant>

#include "log/log.hpp"
#include "panes/updates/update_entries.hpp"
#include "panes/updates/updates_keys.hpp"
#include "panes/updates/updates_messages.hpp"
#include "panes/updates/updates_pane.hpp"
#include "rt/overloaded.hpp"

namespace settings::panes::updates {
namespace {

namespace up = actions::update;
using actions::UpdateOperation;

void warn(std::string_view message, std::string_view op, std::string_view error) {
    mirn::log::warn(message, {{mirn::log::field::kOp, op}, {mirn::log::field::kError, error}});
}

UpdateCheckResult run_update_check(const UpdateServices& services) {
    if (auto staged = services.backend->stage_update(); !staged) {
        return std::unexpected(std::move(staged.error()));
    }
    UpdateCheckReading reading;
    reading.os_image = services.os_image();
    reading.rollback_label = services.backend->rollback_target();
    reading.diagnostics = services.diagnostics(reading.rollback_label);
    return reading;
}

// The card whose control started the operation.
NoticePlace place_of(const UpdateOperation& operation, const UpdatesState&) {
    return std::visit(
        mirn::rt::Overloaded{
            [](const up::Check&) { return NoticePlace::control; },
            [](const up::SetAutomatic&) { return NoticePlace::control; },
            [](const up::SetSchedule&) { return NoticePlace::control; },
            [](const up::SetMetered&) { return NoticePlace::control; },
            [](const up::RefreshFirmware&) { return NoticePlace::firmware; },
            [](const up::InstallFirmware&) { return NoticePlace::firmware; },
            [](const up::ReviewRollback&) { return NoticePlace::rollback; },
            [](const up::Rollback&) { return NoticePlace::control; },
            // "Restart & update" under a staged image, else the firmware card's "Restart now".
            [](const up::Restart&) { return NoticePlace::control; },
        },
        operation);
}

// The switch or list whose change the operation is: what came of it is said by it, in its row,
// where a notice after its card lay far under it and brought into view moved it away.
// A button's press is said right under it too: after its card the answer stood under a heading of
// its own, away from the button, and a notice card brought into view moved what stood above.
std::string_view control_of(const UpdateOperation& operation, const UpdatesState& state) {
    return std::visit(mirn::rt::Overloaded{
                          [](const up::SetAutomatic&) { return kAutoKey; },
                          [](const up::SetSchedule&) { return kScheduleKey; },
                          [](const up::SetMetered&) { return kMeteredKey; },
                          [](const up::Check&) { return kCheckControl; },
                          [&](const up::Restart&) {
                              return state.os_image.staged ? kRestartControl
                                                           : kFirmwareRestartControl;
                          },
                          // Under the question's button while it stands (a refusal leaves it to
                          // be pressed again), else under "Roll back…", which takes its place.
                          [&](const up::Rollback&) {
                              return state.rollback_review_open ? kRollbackConfirmControl
                                                                : kRollbackControl;
                          },
                          [](const auto&) { return std::string_view(); },
                      },
                      operation);
}

std::string on_off(bool on) { return on ? "on" : "off"; }
std::string allowed_avoided(bool allowed) { return allowed ? "allowed" : "avoided"; }

}  // namespace

template <class Work, class Finish>
void UpdatesPane::queue(const UpdateOperation& operation, Work work, Finish finish) {
    if (!services_) {
        report_completion(operation, false, msg::kWorkerStopped);
        return;
    }
    queued_.push_back(operation);
    auto posted =
        worker_.post([services = *services_, work = std::move(work), finish = std::move(finish),
                      operation](std::stop_token) mutable -> Step {
            auto result = work(services);
            return [result = std::move(result), finish = std::move(finish),
                    operation = std::move(operation)](UpdatesPane& pane) mutable {
                pane.finish_queued(operation);
                pane.state_.notice_place = place_of(operation, pane.state_);
                pane.state_.notice_control = control_of(operation, pane.state_);
                finish(pane, std::move(result));
                pane.state_changed();
            };
        }, [operation](const JobFailure& failure) -> Step {
            // The work stopped before it could tell: the operation ends as failed.
            return [operation, text = failure.text](UpdatesPane& pane) {
                pane.fail_queued(operation, text);
            };
        });
    if (!posted) fail_queued(operation, std::string(msg::kWindowClosing));
}

void UpdatesPane::fail_queued(const UpdateOperation& operation, const std::string& why) {
    finish_queued(operation);
    state_.notice_place = place_of(operation, state_);
    state_.notice_control = control_of(operation, state_);
    state_.set_notice(msg::with(msg::kWorkerFailedPrefix, why));
    report_completion(operation, false, msg::kWorkerStopped);
    state_changed();
}

void UpdatesPane::run_steps() {
    check_for_updates();
    refresh_firmware_metadata();
    install_firmware();
    restart();
    apply_automatic();
    apply_schedule();
    apply_metered();
    rollback();
}

void UpdatesPane::check_for_updates() {
    if (!take_press(document(), kCheckKey)) return;
    state_.notice_place = NoticePlace::control;
    state_.notice_control = kCheckControl;
    state_changed();
    if (state_.check_running) {
        report_completion(up::Check{}, false, msg::kCheckAlreadyRunning);
        return;
    }
    if (!services_) {
        report_completion(up::Check{}, false, msg::kCheckWorkerFailed);
        return;
    }
    const bool started = check_job_.spawn(
        [services = *services_](JobTicket<std::optional<UpdateCheckResult>> ticket,
                                std::stop_token) {
            std::move(ticket).publish(run_update_check(services));
        });
    if (!started) {
        state_.set_notice(msg::with(msg::kCheckFailedPrefix, "worker could not start"));
        report_completion(up::Check{}, false, msg::kCheckWorkerFailed);
        return;
    }
    state_.check_running = true;
}

void UpdatesPane::refresh_firmware_metadata() {
    if (!take_press(document(), kFirmwareRefreshKey)) return;
    state_.notice_place = NoticePlace::control;
    state_.notice_control = kFirmwareRefreshControl;
    state_changed();
    if (state_.firmware_refresh_running || install_stream_) {
        report_completion(up::RefreshFirmware{}, false, msg::kFirmwareBusy);
        return;
    }
    if (!services_) {
        report_completion(up::RefreshFirmware{}, false, msg::kRefreshWorkerFailed);
        return;
    }
    const bool started = refresh_job_.spawn(
        [backend = services_->backend](JobTicket<std::optional<FirmwareRefreshResult>> ticket,
                                       std::stop_token) {
            std::move(ticket).publish(backend->refresh_firmware());
        });
    if (!started) {
        state_.set_notice(msg::with(msg::kRefreshFailedPrefix, "worker could not start"));
        report_completion(up::RefreshFirmware{}, false, msg::kRefreshWorkerFailed);
        return;
    }
    state_.firmware_refresh_running = true;
}

void UpdatesPane::install_firmware() {
    if (!take_press(document(), kFirmwareInstallKey)) return;
    // Refused, the button stays to be pressed again: its reason stands under it.
    state_.notice_place = NoticePlace::control;
    state_.notice_control = kFirmwareInstallControl;
    state_changed();
    if (state_.firmware_refresh_running || install_stream_) {
        state_.set_notice(std::string(msg::kFirmwareBusyNotice));
        report_completion(up::InstallFirmware{}, false, msg::kFirmwareBusy);
        return;
    }
    std::expected<std::unique_ptr<InstallEvents>, std::string> started =
        std::unexpected(std::string());
    if (!state_.firmware_updates) {
        started = std::unexpected(state_.firmware_updates.error());
    } else if (!services_) {
        started = std::unexpected(std::string(msg::kWorkerStopped));
    } else {
        started = services_->install_firmware(*state_.firmware_updates);
    }
    if (!started) {
        state_.set_notice(msg::with(msg::kInstallStartFailedPrefix, started.error()));
        report_completion(up::InstallFirmware{}, false, *state_.notice);
        return;
    }
    install_stream_ = std::move(*started);
    state_.install = FirmwareInstallState{FirmwareInstallState::Phase::Running,
                                          "Preparing firmware transaction\u2026", 0, false};
    state_.set_notice(std::nullopt);
}

void UpdatesPane::restart() {
    if (!take_press(document(), kRestartKey)) return;
    // One restart is asked for in the page's life; a later request starts none and is told how
    // the first one ended.
    // Said again under the button: the press is answered as the first one was.
    state_.notice_place = NoticePlace::control;
    state_.notice_control = control_of(up::Restart{}, state_);
    if (state_.restart_requested) {
        if (std::ranges::find(queued_, UpdateOperation(up::Restart{})) == queued_.end()) {
            if (state_.restart_failure) {
                state_.set_notice(state_.restart_failure);
                report_completion(up::Restart{}, false, *state_.restart_failure);
            } else {
                state_.set_notice(std::string(msg::kRestarting), true);
                report_completion(up::Restart{}, true, msg::kRestartAccepted);
            }
            state_changed();
        }
        return;
    }

    state_.restart_requested = true;
    queue(
        up::Restart{},
        [](const UpdateServices& services) { return services.restart->restart_system(); },
        [](UpdatesPane& pane, Done done) {
            if (done) {
                pane.state_.set_notice(std::string(msg::kRestarting), true);
                pane.report_completion(up::Restart{}, true, msg::kRestartAccepted);
                return;
            }
            warn("restart & update failed", "reboot", done.error());
            pane.state_.restart_failure = msg::with(msg::kRestartFailedPrefix, done.error());
            pane.state_.set_notice(pane.state_.restart_failure);
            pane.report_completion(up::Restart{}, false, *pane.state_.notice);
        });
}

void UpdatesPane::apply_automatic() {
    const std::optional<bool> wanted = read_flag(document(), kAutoKey);
    if (!wanted) return;
    const UpdateOperation operation = up::SetAutomatic{*wanted};
    if (std::ranges::find(queued_, operation) != queued_.end()) return;
    if (*wanted == shown_prefs_.auto_) {
        report_completion(operation, true, msg::kAutoAlready);
        return;
    }
    shown_prefs_.auto_ = *wanted;
    state_changed();
    struct Outcome {
        Done done;
        SwitchState state;
    };
    queue(
        operation,
        [enabled = *wanted](const UpdateServices& services) {
            Done done = services.backend->set_automatic_updates(enabled);
            return Outcome{std::move(done), services.backend->automatic_updates_state()};
        },
        [requested = *wanted, operation](UpdatesPane& pane, Outcome outcome) {
            UpdatesState& state = pane.state_;
            state.automatic_state = outcome.state;
            if (!outcome.done) {
                const std::string& error = outcome.done.error();
                warn("automatic updates could not be changed", "set_update_timer", error);
                state.set_notice(msg::with(msg::kAutoFailedPrefix, error));
                const bool effective = known(outcome.state).value_or(state.prefs.auto_);
                state.prefs.auto_ = effective;
                pane.shown_prefs_.auto_ = effective;
                write_flag(pane.document(), kAutoKey, effective);
                pane.report_completion(operation, false, *state.notice);
                return;
            }
            const bool actual = known(outcome.state).value_or(requested);
            state.prefs.auto_ = actual;
            // What the system kept is what the next request is measured against, and what a
            // later staging writes back: a refused change is neither taken as made nor undone.
            pane.shown_prefs_.auto_ = actual;
            write_flag(pane.document(), kAutoKey, actual);
            if (actual != requested) {
                state.set_notice("Automatic updates are still " + on_off(actual) +
                                 std::string(msg::kNotAccepted));
            } else {
                state.set_notice(std::nullopt);
            }
            pane.persist_prefs();
            if (actual != requested) {
                pane.report_completion(operation, false, msg::kAutoRefused);
            } else {
                pane.report_completion(operation, true, msg::kAutoChanged);
            }
        });
}

void UpdatesPane::apply_schedule() {
    const std::optional<std::string> wanted = read_text(document(), kScheduleKey);
    if (!wanted) return;
    const UpdateOperation operation = up::SetSchedule{*wanted};
    if (!state_.schedule_label) {
        report_completion(operation, false, msg::kScheduleUnavailable);
        return;
    }
    if (std::ranges::find(queued_, operation) != queued_.end()) return;
    if (*wanted == *state_.schedule_label) {
        report_completion(operation, true, msg::kScheduleAlready);
        return;
    }
    if (!is_schedule_label(*wanted)) {
        report_completion(operation, false, msg::kScheduleUnsupported);
        return;
    }
    struct Outcome {
        Done done;
        std::optional<std::string> label;
    };
    queue(
        operation,
        [label = *wanted](const UpdateServices& services) {
            Done done = services.backend->set_update_schedule(label);
            std::optional<std::string> now;
            if (done) now = services.backend->update_schedule();
            return Outcome{std::move(done), std::move(now)};
        },
        [requested = *wanted, previous = *state_.schedule_label, operation](UpdatesPane& pane,
                                                                            Outcome outcome) {
            UpdatesState& state = pane.state_;
            if (!outcome.done) {
                state.set_notice(msg::with(msg::kScheduleFailedPrefix, outcome.done.error()));
                write_text(pane.document(), kScheduleKey, previous);
                pane.report_completion(operation, false, *state.notice);
                return;
            }
            state.schedule_label = outcome.label.value_or(requested);
            if (*state.schedule_label != requested) {
                state.set_notice("Download schedule is still " + *state.schedule_label +
                                 std::string(msg::kNotAccepted));
                write_text(pane.document(), kScheduleKey, *state.schedule_label);
                pane.report_completion(operation, false, msg::kScheduleRefused);
                return;
            }
            state.set_notice(std::nullopt);
            pane.report_completion(operation, true, msg::kScheduleChanged);
        });
}

void UpdatesPane::apply_metered() {
    const std::optional<bool> wanted = read_flag(document(), kMeteredKey);
    if (!wanted) return;
    const UpdateOperation operation = up::SetMetered{*wanted};
    const std::optional<bool> current = known(state_.metered_state);
    if (!current) {
        report_completion(operation, false, msg::kMeteredUnavailable);
        return;
    }
    if (std::ranges::find(queued_, operation) != queued_.end()) return;
    if (*wanted == *current) {
        report_completion(operation, true, msg::kMeteredAlready);
        return;
    }
    struct Outcome {
        Done done;
        SwitchState state;
    };
    queue(
        operation,
        [allowed = *wanted](const UpdateServices& services) {
            Done done = services.backend->set_metered_updates(allowed);
            SwitchState now = SwitchState::Unknown;
            if (done) now = services.backend->metered_updates_allowed();
            return Outcome{std::move(done), now};
        },
        [requested = *wanted, previous = *current, operation](UpdatesPane& pane, Outcome outcome) {
            UpdatesState& state = pane.state_;
            if (!outcome.done) {
                state.set_notice(msg::with(msg::kMeteredFailedPrefix, outcome.done.error()));
                write_flag(pane.document(), kMeteredKey, previous);
                pane.report_completion(operation, false, *state.notice);
                return;
            }
            const bool actual = known(outcome.state).value_or(requested);
            state.metered_state = switch_state(actual);
            if (actual != requested) {
                state.set_notice("Metered downloads are still " + allowed_avoided(actual) +
                                 std::string(msg::kNotAccepted));
                write_flag(pane.document(), kMeteredKey, actual);
                pane.report_completion(operation, false, msg::kMeteredRefused);
                return;
            }
            state.set_notice(std::nullopt);
            pane.report_completion(operation, true, msg::kMeteredChanged);
        });
}

void UpdatesPane::rollback() {
    if (take_press(document(), kRollbackKey)) {
        state_.rollback_review_open = true;
        state_.set_notice(std::nullopt);
        report_completion(up::ReviewRollback{}, true, msg::kReviewOpened);
        // The question's button stands lower in the card than "Roll back…" did, where nothing
        // takes its place: the keyboard goes with the question rather than to the page's first
        // control, far above.
        hand_keyboard_to(std::string(kRollbackConfirmControl));
        state_changed();
    }
    if (!take_press(document(), kRollbackConfirmKey)) return;
    if (std::ranges::find(queued_, UpdateOperation(up::Rollback{})) != queued_.end()) return;
    struct Outcome {
        Done done;
        std::optional<std::string> label;
        // The image state after the rollback: the staged image it dropped is gone from it.
        std::optional<OsImageStatus> os_image;
    };
    queue(
        up::Rollback{},
        [](const UpdateServices& services) {
            Done done = services.backend->roll_back();
            std::optional<std::string> label;
            std::optional<OsImageStatus> os_image;
            if (done) {
                label = services.backend->rollback_target();
                os_image = services.os_image();
            }
            return Outcome{std::move(done), std::move(label), std::move(os_image)};
        },
        [](UpdatesPane& pane, Outcome outcome) {
            UpdatesState& state = pane.state_;
            if (!outcome.done) {
                warn("rollback failed", "rollback", outcome.done.error());
                state.set_notice(msg::with(msg::kRollbackFailedPrefix, outcome.done.error()));
                pane.report_completion(up::Rollback{}, false, *state.notice);
                return;
            }
            state.rollback_review_open = false;
            // The question went with its answer: the keyboard goes back to "Roll back…", which
            // takes the place of the question's button on the screen, and the answer stands
            // under it. In a card of its own after the rollback card, brought into view, it
            // scrolled the page with nothing pressed when the rollback took a while. With no
            // image left to go back to, no button stands in the card, and the answer follows it.
            pane.hand_keyboard_to(std::string(kRollbackControl));
            state.set_notice(std::string(msg::kRollbackDone), true);
            state.rollback_label = std::move(outcome.label);
            if (state.rollback_label) {
                state.notice_control = kRollbackControl;
            } else {
                state.notice_place = NoticePlace::rollback;
            }
            if (outcome.os_image) state.os_image = std::move(*outcome.os_image);
            pane.report_completion(up::Rollback{}, true, msg::kRollbackSelected);
        });
}

}  // namespace settings::panes::updates
