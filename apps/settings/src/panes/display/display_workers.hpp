#pragma once

// The Displays pane's two worker threads and the channels between them and the pane: the probe
// ("settings-display-probe") reads the brightness and whether an ambient-light sensor exists
// once; the brightness worker ("settings-brightness-apply") carries out one brightness change
// at a time for as long as the pane lives. Each wakes the window after it sends.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "os_actions/dispatcher.hpp"
#include "toolkit-bindings/wake_handle.hpp"

namespace settings::panes::display {

// An unbounded channel; sending fails once the receiving end is gone, and a blocking receive
// ends once the sending end is gone. Thread-safe.
template <class T>
class Channel {
  public:
    bool send(T value) {
        {
            std::scoped_lock lock(mutex_);
            if (receiver_gone_) return false;
            queue_.push_back(std::move(value));
        }
        ready_.notify_one();
        return true;
    }
    std::optional<T> try_receive() {
        std::scoped_lock lock(mutex_);
        if (queue_.empty()) return std::nullopt;
        T value = std::move(queue_.front());
        queue_.pop_front();
        return value;
    }
    std::optional<T> receive() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || sender_gone_; });
        if (queue_.empty()) return std::nullopt;
        T value = std::move(queue_.front());
        queue_.pop_front();
        return value;
    }
    // Whether nothing more can arrive: the sender is gone and the queue is empty.
    bool drained() {
        std::scoped_lock lock(mutex_);
        return sender_gone_ && queue_.empty();
    }
    void close_sender() {
        {
            std::scoped_lock lock(mutex_);
            sender_gone_ = true;
        }
        ready_.notify_all();
    }
    void close_receiver() {
        std::scoped_lock lock(mutex_);
        receiver_gone_ = true;
        queue_.clear();
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> queue_;
    bool sender_gone_ = false;
    bool receiver_gone_ = false;
};

struct BrightnessProbe {
    float brightness = 0.5F;
    bool has_ambient_light_sensor = false;
};

// A brightness change: `percent` of `maximum`.
struct BrightnessRequest {
    float percent = 0.0F;
    float maximum = 100.0F;
};

// The new fraction, or the error's text.
using BrightnessReply = std::variant<float, std::string>;

// The pane's ends of the workers' channels. Dropping it closes them: the brightness worker
// ends at its next wait, and late answers are refused.
struct DisplayWorkers {
    std::shared_ptr<Channel<BrightnessProbe>> probe;
    std::shared_ptr<Channel<BrightnessRequest>> requests;
    std::shared_ptr<Channel<BrightnessReply>> replies;

    DisplayWorkers() = default;
    DisplayWorkers(DisplayWorkers&&) = default;
    DisplayWorkers& operator=(DisplayWorkers&&) = default;
    ~DisplayWorkers();
};

struct WorkerOptions {
    bool start_probe = true;
    bool start_brightness = true;
};

// Starts both threads. A thread that cannot start leaves its channel without a peer: the probe
// then reports nothing, and every brightness request fails to send.
DisplayWorkers start_display_workers(std::shared_ptr<os_actions::Dispatcher> dispatcher,
                                     toolkit::WakeHandle wake, WorkerOptions options = {});

}  // namespace settings::panes::display
