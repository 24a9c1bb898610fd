#pragma once

#include <functional>

namespace mirn::file_lock {

// While alive, tells whoever runs work on this thread when a lock the work takes is held by
// another program and the work waits for it (`told(true)`), and when that wait ends, the lock
// taken or given up, or the lock passes to a thread of this program (`told(false)`): a page can
// then say why a save has not answered, and never blames another program for a wait on one of
// its own threads. The innermost watch of the thread is told. Not copied or moved.
class LockWaitWatch {
  public:
    explicit LockWaitWatch(std::function<void(bool waiting)> told);
    ~LockWaitWatch();
    LockWaitWatch(const LockWaitWatch&) = delete;
    LockWaitWatch& operator=(const LockWaitWatch&) = delete;

    // Tells the innermost watch of this thread, if any.
    static void tell(bool waiting);

  private:
    std::function<void(bool)> told_;
    LockWaitWatch* outer_;
};

}  // namespace mirn::file_lock
