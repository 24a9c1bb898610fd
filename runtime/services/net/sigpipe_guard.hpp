#pragma once

#include <signal.h>

namespace mirn::net::detail {

// Keeps a write to a socket the peer has closed from raising SIGPIPE in this thread: the signal
// is blocked while the guard lives and a pending one is consumed before the old mask returns.
// The write itself then fails with EPIPE.
class SigpipeGuard {
  public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

  private:
    sigset_t previous_{};
    bool was_pending_ = false;
};

}  // namespace mirn::net::detail
