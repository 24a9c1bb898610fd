#pragma once

#include <signal.h>

namespace mirn::rt {

// Keeps a write to a pipe or socket whose reader has gone from raising SIGPIPE in this thread,
// which would end the whole process: the signal is blocked while the guard lives, and one the
// guarded writes raised is consumed before the old mask returns. The write itself then fails
// with EPIPE, which its caller reads as the peer having gone.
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

}  // namespace mirn::rt
