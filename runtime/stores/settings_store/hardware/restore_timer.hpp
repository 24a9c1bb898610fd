#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace mirn::settings_store::hardware {

// One deadline on the wall clock (unix_ms) and a thread, "display-restore", that runs the
// callback when it passes. Arming again replaces the deadline. The thread starts at the first
// arm; one that cannot start leaves the work to whoever looks next. Thread-safe.
class RestoreTimer {
  public:
    explicit RestoreTimer(std::function<void()> on_deadline);
    // Stops the thread without running the callback.
    ~RestoreTimer();

    RestoreTimer(const RestoreTimer&) = delete;
    RestoreTimer& operator=(const RestoreTimer&) = delete;

    void arm(std::uint64_t deadline_ms);

  private:
    void run(const std::stop_token& stop);

    std::function<void()> on_deadline_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<std::uint64_t> deadline_;
    std::jthread thread_;
    bool started_ = false;
};

}  // namespace mirn::settings_store::hardware
