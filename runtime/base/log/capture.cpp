/*
 * Collects log events for tests. Each CaptureForTesting adds itself to a global list when
 * constructed and removes itself when destroyed, and deliver() copies every event into each
 * registered capture. capture_count lets deliver() return without locking while no capture exists.
 * Locks are always taken as captures_mutex first, then each capture's mutex_.
 */
#include "log/capture.hpp"

#include <algorithm>
#include <atomic>
#include <new>

namespace mirn::log {
namespace {

std::mutex captures_mutex;
std::vector<CaptureForTesting*> captures;  // guarded by captures_mutex
std::atomic<int> capture_count{0};

}  // namespace

std::optional<std::string> CapturedEvent::field(std::string_view name) const {
    for (const Field& f : fields) {
        // Redacted fields answer kRedactedValue rather than the stored value. mentions() searches
        // the stored value itself.
        if (f.name == name) return f.redacted ? std::string(kRedactedValue) : f.value;
    }
    return std::nullopt;
}

CaptureForTesting::CaptureForTesting() {
    std::lock_guard lock(captures_mutex);
    captures.push_back(this);
    capture_count.fetch_add(1, std::memory_order_release);
}

CaptureForTesting::~CaptureForTesting() {
    std::lock_guard lock(captures_mutex);
    std::erase(captures, this);
    capture_count.fetch_sub(1, std::memory_order_release);
}

std::vector<CapturedEvent> CaptureForTesting::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::size_t CaptureForTesting::count(std::string_view message) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::ranges::count(events_, message, &CapturedEvent::message));
}

bool CaptureForTesting::mentions(std::string_view text) const {
    const auto contains = [text](std::string_view haystack) {
        return haystack.find(text) != std::string_view::npos;
    };
    std::lock_guard lock(mutex_);
    return std::ranges::any_of(events_, [&](const CapturedEvent& event) {
        return contains(event.message) || contains(event.line) ||
               std::ranges::any_of(event.fields, [&](const Field& f) {
                   return contains(f.name) || contains(f.value);
               });
    });
}

void CaptureForTesting::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

void CaptureForTesting::deliver(const CapturedEvent& event) noexcept {
    // The count is read before locking, so a capture registering at that moment can miss this
    // event.
    if (capture_count.load(std::memory_order_acquire) == 0) return;
    std::lock_guard lock(captures_mutex);
    for (CaptureForTesting* capture : captures) {
        std::lock_guard events_lock(capture->mutex_);
        // deliver is noexcept, so an allocation failure is swallowed here instead of escaping.
        try {
            capture->events_.push_back(event);
        } catch (const std::bad_alloc&) {
            // The capture misses this event; a test that depends on it fails visibly.
        }
    }
}

}  // namespace mirn::log
