/*
 * Keeps an operation's outcome in one slot that every copy of a LateOutcome shares, so the worker
 * that gives it and the executor that reads it see the same value. Giving the outcome also wakes
 * the window. A process-wide map holds these outcomes by operation key until the executor takes
 * one or all of them are forgotten.
 */
#include "operation_state/late_outcome.hpp"

#include <map>
#include <mutex>
#include <utility>

#include "toolkit/wake_handle.hpp"

namespace settings {

struct LateOutcome::Slot {
    mutable std::mutex lock;
    std::optional<DeviceLocalOutcome> outcome;
    mirn::toolkit::WakeHandle wake = mirn::toolkit::WakeHandle::create();
};

LateOutcome::LateOutcome() : slot_(std::make_shared<Slot>()) {}

void LateOutcome::give(DeviceLocalOutcome outcome) const {
    {
        std::lock_guard guard(slot_->lock);
        // The first outcome given stays; a later give returns without changing it or waking again.
        if (slot_->outcome) return;
        slot_->outcome = std::move(outcome);
    }
    // The wake happens after the lock is released, so a reader woken by it and calling given()
    // does not meet a lock still held here.
    slot_->wake.wake();
}

std::optional<DeviceLocalOutcome> LateOutcome::given() const {
    std::lock_guard guard(slot_->lock);
    return slot_->outcome;
}

namespace {

std::map<std::string, LateOutcome>& left_outcomes() {
    static std::map<std::string, LateOutcome> left;
    return left;
}

}  // namespace

void leave_outcome(const std::string& key, LateOutcome outcome) {
    left_outcomes().insert_or_assign(key, std::move(outcome));
}

std::optional<LateOutcome> take_left_outcome(const std::string& key) {
    const auto found = left_outcomes().find(key);
    if (found == left_outcomes().end()) return std::nullopt;
    // The outcome is moved out before erasing, because erase destroys the map's entry; the shared
    // slot lives on in the returned copy.
    LateOutcome outcome = std::move(found->second);
    left_outcomes().erase(found);
    return outcome;
}

void forget_left_outcomes() { left_outcomes().clear(); }

}  // namespace settings
