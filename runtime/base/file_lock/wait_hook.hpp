#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace mirn::file_lock {

// For tests: while alive, `before_wait` runs each time a waiter is about to wait, and a waiter
// looks at the lock again only when woken by a holder letting go or when its patience ends, which
// makes a waiter that sleeps on while the lock is free observable. Installing one replaces the
// previous until this one ends.
class WaitHookForTesting {
  public:
    explicit WaitHookForTesting(std::function<void()> before_wait);
    ~WaitHookForTesting();
    WaitHookForTesting(const WaitHookForTesting&) = delete;
    WaitHookForTesting& operator=(const WaitHookForTesting&) = delete;

    // The waits that lasted until the waiter's patience ended, no holder having woken it.
    int unwoken() const { return state_->unwoken; }

    struct State {
        explicit State(std::function<void()> hook) : before_wait(std::move(hook)) {}
        std::function<void()> before_wait;
        std::atomic<int> unwoken = 0;
    };

  private:
    std::shared_ptr<State> state_;
    std::shared_ptr<State> previous_;
};

}  // namespace mirn::file_lock
