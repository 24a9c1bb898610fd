#include "file_lock/lock_wait_watch.hpp"

#include <utility>

namespace mirn::file_lock {
namespace {

thread_local LockWaitWatch* innermost = nullptr;

}  // namespace

LockWaitWatch::LockWaitWatch(std::function<void(bool waiting)> told)
    : told_(std::move(told)), outer_(std::exchange(innermost, this)) {}

LockWaitWatch::~LockWaitWatch() { innermost = outer_; }

void LockWaitWatch::tell(bool waiting) {
    if (innermost != nullptr && innermost->told_) innermost->told_(waiting);
}

}  // namespace mirn::file_lock
