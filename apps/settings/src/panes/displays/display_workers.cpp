/*
 * Carries out the Displays pane's blocking jobs against the hardware settings store and the OS
 * display actions, each returning a plain result for the pane to take in on the UI thread.
 * `read_displays` loads the snapshot and the stored layout. `turn_transaction` stages an Apply,
 * then runs Keep and Revert against the record, then reads the record again. The brightness
 * functions turn errors into text.
 */
#include "panes/displays/display_workers.hpp"

#include <system_error>

#include "log/log.hpp"
#include "os_actions/display/display.hpp"
#include "panes/displays/display_texts.hpp"
#include "settings_store/hardware/display_backend.hpp"

namespace settings::panes::displays {

namespace hw = mirn::settings_store::hardware;

namespace {

// Logs the raw error, then returns the page's text for it: the prefix followed by the error
// unchanged.
std::string failed_call(std::string_view log_message, std::string_view prefix,
                        const std::string& error) {
    mirn::log::warn(log_message, {{mirn::log::field::kError, error}});
    return std::string(prefix) + error;
}

}  // namespace

std::optional<std::filesystem::file_time_type> display_snapshot_time() {
    const auto path = hw::display_snapshot_path();
    // No snapshot path and an unreadable time both give no mark, not an error, so the caller
    // simply has nothing to compare.
    if (!path) return std::nullopt;
    std::error_code error;
    const auto time = std::filesystem::last_write_time(*path, error);
    if (error) return std::nullopt;
    return time;
}

DisplayReading read_displays() {
    // The marks first: a change while the displays are read shows at the next look.
    DisplayReading reading;
    reading.generation = hw::display_snapshot_generation();
    reading.modified = display_snapshot_time();
    reading.snapshot = hw::DisplayHardwareSnapshot::load();
    reading.config = hw::DisplayConfig::load();
    return reading;
}

TransactionTurn turn_transaction(const TransactionAsk& ask) {
    TransactionTurn turn;
    if (ask.apply) {
        if (auto requested = hw::DisplayTransaction::request(*ask.apply); !requested) {
            turn.failures.push_back(failed_call("failed to stage display configuration",
                                                display_text::kNotStaged, requested.error()));
        }
    }
    // Keep and Revert act on the record as it is now.
    struct Decision {
        bool asked;
        std::string_view none;
        std::expected<void, std::string> (hw::DisplayTransaction::*call)() const;
        std::string_view log_message;
        std::string_view prefix;
    };
    // Keep runs before Revert. When both are asked in one turn, Revert loads the record again and
    // so acts on whatever Keep left.
    const Decision decisions[] = {
        {ask.keep, display_text::kNothingToKeep, &hw::DisplayTransaction::request_confirmation,
         "failed to confirm display configuration", display_text::kNotKept},
        {ask.revert, display_text::kNothingToRevert, &hw::DisplayTransaction::request_revert,
         "failed to revert display configuration", display_text::kNotReverted},
    };
    for (const Decision& decision : decisions) {
        if (!decision.asked) continue;
        const auto current = hw::DisplayTransaction::load();
        // With no record there is nothing to act on: the fixed text is the failure, and nothing is
        // logged.
        if (!current) {
            turn.failures.emplace_back(decision.none);
        } else if (auto done = ((*current).*decision.call)(); !done) {
            turn.failures.push_back(failed_call(decision.log_message, decision.prefix, done.error()));
        }
    }
    turn.transaction = hw::DisplayTransaction::load();
    const auto& current = turn.transaction;
    // The layout is read again only for a phase after committing, up to rejected, and only when
    // the id and phase differ from `seen`. A record the page already followed does not load it
    // twice.
    if (current && current->phase > hw::transaction_phase::kCommitting &&
        current->phase <= hw::transaction_phase::kRejected &&
        ask.seen != std::pair{current->id, current->phase}) {
        turn.config = hw::DisplayConfig::load();
    }
    return turn;
}

BrightnessProbe probe_brightness() {
    const auto brightness = mirn::os_actions::display::get_brightness();
    // When the read fails the level falls back to 0.5 and `failure` carries the error message.
    BrightnessProbe probe{brightness.value_or(0.5F),
                          mirn::os_actions::display::has_ambient_light_sensor(), std::nullopt};
    if (!brightness) probe.failure = brightness.error().message;
    return probe;
}

BrightnessReply change_brightness(mirn::os_actions::Dispatcher& dispatcher,
                                  BrightnessRequest request) {
    auto done = dispatcher.set_brightness(request.percent, request.maximum);
    // On success the reply is `percent` over 100 (40 gives 0.4); `maximum` goes only to the
    // dispatcher.
    if (!done) return BrightnessReply(std::string(done.error().text()));
    return BrightnessReply(request.percent / 100.0F);
}

}  // namespace settings::panes::displays
