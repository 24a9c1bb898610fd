#include "ui/loop/idle_release.hpp"

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mirn::ui::loop {

IdleRelease::IdleRelease(std::function<void()> release, Clock::duration quiet)
    : release_(std::move(release)), quiet_(quiet) {}

void IdleRelease::busy(Clock::time_point now) { due_ = now + quiet_; }

bool IdleRelease::run_if_due(Clock::time_point now) {
    if (!due_ || now < *due_) return false;
    due_.reset();
    if (release_) release_();
    return true;
}

void IdleRelease::release_free_memory() {
#if defined(__GLIBC__)
    // Keeps no padding at the top of the heap and returns whole free pages from every arena.
    malloc_trim(0);
#endif
}

}  // namespace mirn::ui::loop
