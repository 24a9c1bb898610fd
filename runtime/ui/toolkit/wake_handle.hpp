#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace mirn::toolkit {

// Where wake-ups go: the window loop of one window. The engine installs the waker (a thread-safe
// call that makes the loop run a turn) and closes the target when the window stops accepting
// publications, for instance while it closes. Thread-safe.
class WakeTarget {
  public:
    using Waker = std::function<void()>;

    WakeTarget() = default;
    explicit WakeTarget(Waker waker);

    // The target that `WakeHandle::create` binds to.
    static const std::shared_ptr<WakeTarget>& process_default();

    void set_waker(Waker waker);
    void close();
    bool is_open() const;
    // Runs the waker while the target is open; does nothing without one.
    void wake() const;

  private:
    std::atomic<bool> open_{true};
    mutable std::mutex waker_lock_;
    Waker waker_;
};

// A cell's permission to publish and its way to wake the window. Cheap to copy; copies share
// the target. Thread-safe.
class WakeHandle {
  public:
    // Bound to the process's default target.
    static WakeHandle create();
    explicit WakeHandle(std::shared_ptr<WakeTarget> target);

    bool authorize_publication() const;
    bool is_active() const;
    void wake() const;

  private:
    std::shared_ptr<WakeTarget> target_;
};

}  // namespace mirn::toolkit
