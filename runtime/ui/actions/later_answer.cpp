/*
 * Keeps a later answer's state behind one shared pointer, so every copy of a LaterAnswer sees the
 * same result and callbacks under one mutex. The withdraw and reason callbacks are copied out and
 * run without the lock held. A thread-local slot carries the answer from the action being applied
 * to the host that dispatched it.
 */
#include "actions/later_answer.hpp"

#include <mutex>
#include <utility>

namespace mirn::actions {

struct LaterAnswer::State {
    mutable std::mutex lock;
    std::optional<Result> result;
    std::function<bool()> withdraw;
    std::function<std::optional<std::string>()> reason;
};

LaterAnswer::LaterAnswer() : state_(std::make_shared<State>()) {}

void LaterAnswer::give(Result result) const {
    std::lock_guard guard(state_->lock);
    // A second give is ignored, which is what lets a race between withdraw and the work end with
    // one answer.
    if (!state_->result) state_->result.emplace(std::move(result));
}

std::optional<LaterAnswer::Result> LaterAnswer::given() const {
    std::lock_guard guard(state_->lock);
    return state_->result;
}

void LaterAnswer::on_withdraw(std::function<bool()> withdraw) const {
    std::lock_guard guard(state_->lock);
    state_->withdraw = std::move(withdraw);
}

bool LaterAnswer::withdraw() const {
    std::function<bool()> withdraw;
    {
        std::lock_guard guard(state_->lock);
        // Nothing to withdraw once answered or when no way to withdraw was set.
        if (state_->result || !state_->withdraw) return false;
        withdraw = state_->withdraw;
    }
    // Outside the lock: the work may be giving its answer at this moment, and once withdrawn it
    // never will, so the answer below is the only one.
    if (!withdraw()) return false;
    give(std::unexpected(ActionError::rejected(kWithdrawnBeforeItRan)));
    return true;
}

void LaterAnswer::on_waiting_reason(std::function<std::optional<std::string>()> reason) const {
    std::lock_guard guard(state_->lock);
    state_->reason = std::move(reason);
}

std::optional<std::string> LaterAnswer::waiting_reason() const {
    std::function<std::optional<std::string>()> reason;
    {
        std::lock_guard guard(state_->lock);
        if (state_->result || !state_->reason) return std::nullopt;
        reason = state_->reason;
    }
    return reason();
}

namespace {

thread_local std::optional<LaterAnswer> asked_here;

}  // namespace

// Replaces any answer asked for earlier on this thread and not yet taken.
void answer_later(LaterAnswer answer) { asked_here = std::move(answer); }

std::optional<LaterAnswer> take_later_answer() { return std::exchange(asked_here, std::nullopt); }

}  // namespace mirn::actions
