/*
 * Implements the wake target and the handle cells keep on it. A handle forwards its checks and
 * wakes to a shared target. The target's atomic open flag gates the waker, and a mutex guards both
 * replacing and calling it.
 */
#include "toolkit/wake_handle.hpp"

#include <utility>

namespace mirn::toolkit {

WakeTarget::WakeTarget(Waker waker) : waker_(std::move(waker)) {}

const std::shared_ptr<WakeTarget>& WakeTarget::process_default() {
    // A function-local static, so it is built once on first use, even across threads. It starts
    // with no waker, so wakes through it do nothing until `set_waker`.
    static const auto target = std::make_shared<WakeTarget>();
    return target;
}

void WakeTarget::set_waker(Waker waker) {
    std::lock_guard lock(waker_lock_);
    waker_ = std::move(waker);
}

void WakeTarget::close() { open_.store(false, std::memory_order_release); }

bool WakeTarget::is_open() const { return open_.load(std::memory_order_acquire); }

void WakeTarget::wake() const {
    if (!is_open()) return;
    // The lock stays held while the waker runs, so `set_waker` waits for a running waker to
    // return.
    std::lock_guard lock(waker_lock_);
    if (waker_) waker_();
}

WakeHandle WakeHandle::create() { return WakeHandle(WakeTarget::process_default()); }

WakeHandle::WakeHandle(std::shared_ptr<WakeTarget> target) : target_(std::move(target)) {}

// A handle with no target refuses, just as one whose target is closed.
bool WakeHandle::authorize_publication() const { return target_ && target_->is_open(); }

bool WakeHandle::is_active() const { return target_ && target_->is_open(); }

void WakeHandle::wake() const {
    if (target_) target_->wake();
}

}  // namespace mirn::toolkit
