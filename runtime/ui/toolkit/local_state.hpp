#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

#include "toolkit/wake_handle.hpp"

namespace mirn::toolkit {

template <class T>
struct LocalStatePeer;

// A published-value cell: a value shared between the UI thread, widgets and workers behind a
// read-write lock, with a version that every successful publication raises by one. Copies of
// the handle share the cell. Thread-safe.
//
// Publication is refused (the offered value dropped, the cell unchanged) while the cell's wake
// handle does not authorise it, and once the version has reached its largest value: it never
// wraps. Publishing never wakes the window; a publisher that must wake it calls wake() on its own
// handle.
template <class T>
class LocalState {
  public:
    static constexpr std::uint64_t kVersionCeiling = std::numeric_limits<std::uint64_t>::max();

    // A new cell at version 0 with a fresh wake handle.
    static LocalState create(T initial) { return create(std::move(initial), WakeHandle::create()); }
    static LocalState create(T initial, WakeHandle wake) {
        return LocalState(std::make_shared<Inner>(std::move(initial), std::move(wake)));
    }

    // The new version, or none when refused.
    std::optional<std::uint64_t> publish(T value) const {
        Inner& inner = *inner_;
        if (!inner.wake.authorize_publication()) return std::nullopt;
        std::unique_lock lock(inner.lock);
        std::uint64_t version = inner.version.load(std::memory_order_relaxed);
        if (version == kVersionCeiling) return std::nullopt;
        // The old value is destroyed under the lock, as the new one moves in.
        inner.value = std::move(value);
        inner.version.store(version + 1, std::memory_order_release);
        return version + 1;
    }

    T get() const {
        std::shared_lock lock(inner_->lock);
        return inner_->value;
    }

    // A reader that sees a new version also sees the value stored with it.
    std::uint64_t version() const { return inner_->version.load(std::memory_order_acquire); }

    const WakeHandle& wake_handle() const { return inner_->wake; }

    bool shares_cell_with(const LocalState& other) const { return inner_ == other.inner_; }

  private:
    friend struct LocalStatePeer<T>;

    struct Inner {
        Inner(T initial, WakeHandle handle) : value(std::move(initial)), wake(std::move(handle)) {}

        mutable std::shared_mutex lock;
        T value;
        std::atomic<std::uint64_t> version{0};
        WakeHandle wake;
    };

    explicit LocalState(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}

    std::shared_ptr<Inner> inner_;
};

}  // namespace mirn::toolkit
