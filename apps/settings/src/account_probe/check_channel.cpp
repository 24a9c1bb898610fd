/*
 * Implements a one-shot channel over a mutex-guarded slot that both ends share. The sender stores
 * one outcome and the receiver takes it by polling. Each end's destructor marks its side gone so
 * that the other can tell. The receiver's destructor also drops an outcome that nobody will read.
 */
#include "account_probe/check_channel.hpp"

#include <mutex>

namespace settings::account_probe {

namespace detail {
struct CheckSlot {
    mutable std::mutex mutex;
    std::optional<ProbeOutcome> outcome;
    bool sent = false;
    bool sender_alive = true;
    bool receiver_alive = true;
};
}  // namespace detail

CheckSender::~CheckSender() {
    if (slot_) {
        const std::lock_guard lock(slot_->mutex);
        slot_->sender_alive = false;
    }
}

bool CheckSender::send(ProbeOutcome outcome) {
    if (!slot_) {
        return false;
    }
    const std::lock_guard lock(slot_->mutex);
    // A second send is refused even after the receiver has taken the first outcome, because sent
    // stays true.
    if (!slot_->receiver_alive || slot_->sent) {
        return false;
    }
    slot_->outcome = std::move(outcome);
    slot_->sent = true;
    return true;
}

CheckReceiver::~CheckReceiver() {
    if (slot_) {
        const std::lock_guard lock(slot_->mutex);
        slot_->receiver_alive = false;
        slot_->outcome.reset();
    }
}

std::optional<ProbeOutcome> CheckReceiver::try_receive() {
    if (!slot_) {
        return std::nullopt;
    }
    const std::lock_guard lock(slot_->mutex);
    return std::exchange(slot_->outcome, std::nullopt);
}

bool CheckReceiver::disconnected() const {
    if (!slot_) {
        return true;
    }
    const std::lock_guard lock(slot_->mutex);
    // An outcome still waiting counts as connected even after the sender is gone, so the last
    // answer is never mistaken for a failed check.
    return !slot_->outcome && !slot_->sender_alive;
}

std::pair<CheckSender, CheckReceiver> make_check_channel() {
    auto slot = std::make_shared<detail::CheckSlot>();
    return {CheckSender(slot), CheckReceiver(slot)};
}

}  // namespace settings::account_probe
