/*
 * Blocks SIGPIPE in the calling thread for the guard's life; on the way out it drains any SIGPIPE
 * left pending, unless one was already pending before, then restores the saved mask.
 */
#include "rt/sigpipe_guard.hpp"

#include <pthread.h>

#include <ctime>

namespace mirn::rt {
namespace {

sigset_t only_sigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool sigpipe_pending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

SigpipeGuard::SigpipeGuard() {
    // A SIGPIPE already pending belongs to someone else and must survive the guard.
    was_pending_ = sigpipe_pending();
    const sigset_t set = only_sigpipe();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

SigpipeGuard::~SigpipeGuard() {
    if (!was_pending_) {
        const sigset_t set = only_sigpipe();
        const timespec zero{0, 0};
        // A zero timeout makes sigtimedwait return at once, so the loop takes pending SIGPIPEs
        // until none is left or the wait fails.
        while (sigpipe_pending() && sigtimedwait(&set, nullptr, &zero) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace mirn::rt
