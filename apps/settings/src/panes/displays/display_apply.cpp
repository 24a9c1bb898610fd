// Apply, Keep and Revert: the staged layout handed to the display transaction, and the
// transaction followed to its end.
#include <fmt/format.h>

#include "panes/displays/display_pane.hpp"
#include "panes/displays/display_texts.hpp"
#include "panes/displays/display_view.hpp"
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

// A revert's words, and what the display service added (the outputs it left as another program
// set them).
std::string with_message(std::string_view said, const std::optional<std::string>& message) {
    std::string text(said);
    if (message && !message->empty()) text += " " + *message;
    return text;
}

}  // namespace

void DisplaysPane::run_transaction() {
    mirn::collab::Document& doc = document();
    TransactionAsk ask;
    if (take_flag(doc, display_key::kApply)) {
        if (!staged_) {
            report_completion(DeviceLocalOutcome::failure(display_text::kNothingToApply));
        } else {
            ask.apply = staged_;
        }
    }
    ask.keep = take_flag(doc, display_key::kKeep);
    ask.revert = take_flag(doc, display_key::kRevert);
    if (!ask.apply && !ask.keep && !ask.revert) return;
    // A request waits for its answer, so the turn in flight, if any, only reads: replacing it
    // loses nothing.
    start_turn(std::move(ask));
}

void DisplaysPane::follow_transaction() {
    if (transaction_job_.is_active()) return;
    start_turn({});
}

void DisplaysPane::start_turn(TransactionAsk ask) {
    ask.seen = seen_transaction_;
    turn_request_failure_.reset();
    if (ask.apply) {
        turn_request_failure_ = display_text::kNotStaged;
    } else if (ask.keep) {
        turn_request_failure_ = display_text::kNotKept;
    } else if (ask.revert) {
        turn_request_failure_ = display_text::kNotReverted;
    }
    const bool started = transaction_job_.spawn(
        [ask](JobTicket<TransactionTurn> ticket, std::stop_token) {
            std::move(ticket).publish(turn_transaction(ask));
        });
    if (started) return;
    // A window that takes no publications is closing: it still carries out what it was asked,
    // and has no page left to follow the record on.
    if (turn_request_failure_) take_turn(turn_transaction(ask));
}

void DisplaysPane::take_turn(TransactionTurn turn) {
    for (std::string& failure : turn.failures) {
        report_completion(DeviceLocalOutcome::failure(std::move(failure)));
    }
    auto& current = turn.transaction;
    if (current != transaction_) {
        state_changed();
        if (current && (current->phase == phase::kRequested || current->phase == phase::kApplying ||
                        current->phase == phase::kCommitting)) {
            keep_keyboard_in_card(kTransactionAnswer);
        }
    }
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
    if (current->phase == phase::kAwaitingKeep && current->deadline_ms) {
        keep_deadline_.emplace(current->id, *current->deadline_ms);
    }
    const std::pair seen{current->id, current->phase};
    if (seen_transaction_ == seen) return;
    // This page followed the change before it ended (a page opened later reads only its end).
    const bool followed = seen_transaction_ && seen_transaction_->first == current->id;
    seen_transaction_ = seen;
    if (current->phase <= phase::kCommitting) return;

    if (turn.config) loaded_config_ = std::move(*turn.config);
    reload_live();
    // A refused layout stays staged, shown in the controls, to be mended and tried again or
    // discarded; one that was kept or reverted is done with.
    if (current->phase != phase::kRejected) {
        drop_staged();
        // Keep and Revert go with the question, also when the layout went from the controls
        // before (the displays read again once it was applied).
        hand_keyboard_back();
    }
    if (current->phase == phase::kRejected && running &&
        std::holds_alternative<op::Apply>(running->second)) {
        refused_staged_ = current->id;
        refusal_over_try_again_ =
            stands_at_window_foot(kTransactionAnswer) || stands_at_window_foot(kApplyButton);
        // What Apply was doing goes with its refusal: the keyboard stays where Apply was pressed,
        // on Try again, rather than going on to the next control of the page, below the window.
        keep_keyboard_in_card(kApplyButton);
    }
    seed_shown_layout();
    state_changed();
    if (!transaction_running) {
        // Nobody here asked for it: the change went back at its deadline, or another program
        // put it back. Either way the page says so where Keep and Revert were.
        if (current->phase == phase::kReverted && followed) {
            const bool deadline_passed = keep_deadline_ && keep_deadline_->first == current->id &&
                                         hw::unix_ms() >= keep_deadline_->second;
            note_transaction(
                with_message(deadline_passed ? display_text::kRevertedUnkept
                                             : display_text::kReverted,
                             current->message),
                false);
        }
        return;
    }
    if (current->phase == phase::kKept) {
        note_transaction(std::string(display_text::kKept), true);
        report_completion(DeviceLocalOutcome::success(display_text::kKept));
    } else if (current->phase == phase::kReverted) {
        std::string reverted = with_message(display_text::kReverted, current->message);
        note_transaction(reverted, true);
        report_completion(DeviceLocalOutcome::success(std::move(reverted)));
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
