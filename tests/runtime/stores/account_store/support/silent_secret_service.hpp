#pragma once

// A Secret Service that takes calls and answers none until told, as one whose daemon holds its
// name on the bus and never replies, in place of the key stores of every vault opened while it
// lives (the owner-only local key stays in memory beside it). The thread that made it stands for
// the window's: a call from there while the service is silent is never held but counted and
// answered as no Secret Service, so that a test finding the window asking fails instead of
// hanging.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "support/accounts_testing.hpp"

namespace mirn::account_store::testing {

class SilentSecretService {
  public:
    enum class Mode {
        absent,     // no Secret Service: every call answers at once that there is none
        silent,     // calls from other threads wait until `answer`
        answering,  // a keyring that keeps keys, in memory
    };

    SilentSecretService();
    ~SilentSecretService();
    SilentSecretService(const SilentSecretService&) = delete;
    SilentSecretService& operator=(const SilentSecretService&) = delete;

    void set_mode(Mode mode);
    // Calls the window's thread made while the service was silent.
    int asked_on_window() const;
    // Waits until a call from another thread is held, for at most `limit`; false when none came.
    bool holds_a_call(std::chrono::seconds limit = std::chrono::seconds(20)) const;

    struct State {
        mutable std::mutex lock;
        mutable std::condition_variable changed;
        Mode mode = Mode::absent;
        std::thread::id window = std::this_thread::get_id();
        int asked_on_window = 0;
        int held = 0;
    };

    // What the keyring keeps while answering.
    std::shared_ptr<KeyShelf> keyring = std::make_shared<KeyShelf>();
    std::shared_ptr<KeyShelf> local = std::make_shared<KeyShelf>();

  private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
    ScopedKeyProviderFactory scope_;
};

}  // namespace mirn::account_store::testing
