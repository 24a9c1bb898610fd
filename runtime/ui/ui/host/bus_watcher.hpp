#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace mirn::ui::host {

// Wakes the window loop when the bus connection has work for the host, so that an idle loop
// can sleep in its own wait instead of polling the bus.
//
// The UI thread arms it after each turn with what the connection asks to be watched (its fd,
// the poll events and a timeout). The watcher's thread polls that fd and calls `wake` once,
// when the fd is ready or the timeout has passed, then waits to be armed again. It only ever
// polls the fd: the connection itself is touched on the UI thread alone. Arming again while a
// watch is running replaces it.
class BusWatcher {
  public:
    // `wake` is called on the watcher's thread and must be thread-safe.
    explicit BusWatcher(std::function<void()> wake);
    BusWatcher(const BusWatcher&) = delete;
    BusWatcher& operator=(const BusWatcher&) = delete;
    // Stops and joins the thread.
    ~BusWatcher();

    // Watch `fd` for `events` (poll(2) flags) for at most `timeout_ms` (negative: no limit).
    void arm(int fd, short events, int timeout_ms);

  private:
    struct Watch {
        int fd = -1;
        short events = 0;
        int timeout_ms = -1;
    };

    void run(std::stop_token stop);
    void interrupt();

    std::function<void()> wake_;
    int interrupt_fd_ = -1;
    std::mutex lock_;
    std::condition_variable_any armed_;
    std::optional<Watch> watch_;
    std::uint64_t generation_ = 0;
    std::jthread thread_;
};

}  // namespace mirn::ui::host
