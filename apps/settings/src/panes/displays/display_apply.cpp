// Apply, Keep and Revert: the staged layout handed to the display transaction, and the
// transaction followed to its end.
#include <fmt/format.h>

#include "log/log.hpp"
#include "panes/displays/display_pane.hpp"
#include "panes/displays/display_texts.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::displays {
namespace {

namespace hw = mirn::settings_store::hardware;
namespace phase = hw::transaction_phase;
namespace op = actions::display;

// Reads a one-shot flag and lowers it.
bool take_flag(mirn::collab::Document& doc, std::string_view key) {
    const auto entry = mirn::ui::controls::ControlDocument(doc).key(std::string(key));
    if (entry.read_bool() != true) return false;
    (void)entry.write_bool(false);
    return true;
}

std::uint64_t whole_seconds_left(const hw::DisplayTransaction& transaction) {
    if (!transaction.deadline_ms) return 0;
    const std::uint64_t now = hw::unix_ms();
    const std::uint64_t left = *transaction.deadline_ms > now ? *transaction.deadline_ms - now : 0;
    return (left + 999) / 1000;
}

DeviceLocalOutcome failed_call(std::string_view log_message, std::string_view prefix,
                               const std::string& error) {
    mirn::log::warn(log_message, {{mirn::log::field::kError, error}});
    return DeviceLocalOutcome::failure(std::string(prefix) + error);
}

}  // namespace

void DisplaysPane::run_transaction() {
    mirn::collab::Document& doc = document();
    if (take_flag(doc, display_key::kApply)) {
        if (!staged_) {
            report_completion(DeviceLocalOutcome::failure(display_text::kNothingToApply));
        } else if (auto requested = hw::DisplayTransaction::request(*staged_); !requested) {
            report_completion(failed_call("failed to stage display configuration",
                                          display_text::kNotStaged, requested.error()));
        }
    }
    // Keep and Revert act on the record as it is now.
    struct Decision {
        std::string_view flag;
        std::string_view none;
        std::expected<void, std::string> (hw::DisplayTransaction::*call)() const;
        std::string_view log_message;
        std::string_view prefix;
    };
    const Decision decisions[] = {
        {display_key::kKeep, display_text::kNothingToKeep,
         &hw::DisplayTransaction::request_confirmation, "failed to confirm display configuration",
         display_text::kNotKept},
        {display_key::kRevert, display_text::kNothingToRevert,
         &hw::DisplayTransaction::request_revert, "failed to revert display configuration",
         display_text::kNotReverted},
    };
    for (const Decision& decision : decisions) {
        if (!take_flag(doc, decision.flag)) continue;
        const auto current = hw::DisplayTransaction::load();
        if (!current) {
            report_completion(DeviceLocalOutcome::failure(decision.none));
        } else if (auto done = ((*current).*decision.call)(); !done) {
            report_completion(failed_call(decision.log_message, decision.prefix, done.error()));
        }
    }
    follow_transaction();
}

void DisplaysPane::follow_transaction() {
    auto current = hw::DisplayTransaction::load();
    if (current != transaction_) state_changed();
    transaction_ = current;
    if (!current || current->phase > phase::kRejected) return;
    const auto running = running_operation();
    const bool transaction_running =
        running && (std::holds_alternative<op::Apply>(running->second) ||
                    std::holds_alternative<op::Confirm>(running->second) ||
                    std::holds_alternative<op::Revert>(running->second));
    // Apply ends once the layout is up and waiting for Keep, so that Keep can arrive in time.
    if (current->phase == phase::kAwaitingKeep && running &&
        std::holds_alternative<op::Apply>(running->second)) {
        report_completion(DeviceLocalOutcome::success(
            fmt::format(fmt::runtime(display_text::kApplied), whole_seconds_left(*current))));
    }
    const std::pair seen{current->id, current->phase};
    if (seen_transaction_ == seen) return;
    seen_transaction_ = seen;
    if (current->phase <= phase::kCommitting) return;

    loaded_config_ = hw::DisplayConfig::load();
    reload_live();
    staged_.reset();
    seed_output_values(live_config_, true);
    state_changed();
    if (!transaction_running) return;
    if (current->phase == phase::kKept) {
        report_completion(DeviceLocalOutcome::success(display_text::kKept));
    } else if (current->phase == phase::kReverted) {
        report_completion(DeviceLocalOutcome::success(display_text::kReverted));
    } else {
        report_completion(DeviceLocalOutcome::failure(
            current->message ? *current->message : std::string(display_text::kRejected)));
    }
}

void DisplaysPane::refresh_countdown() {
    const std::uint64_t left = transaction_ && transaction_->phase == phase::kAwaitingKeep
                                   ? whole_seconds_left(*transaction_)
                                   : 0;
    if (left == seconds_left_) return;
    seconds_left_ = left;
    state_changed();
}

}  // namespace settings::panes::displays
