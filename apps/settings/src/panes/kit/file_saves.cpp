#include "panes/kit/file_saves.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "file_lock/lock_wait_watch.hpp"
#include "log/log.hpp"

namespace settings {
namespace {

// One worker for the program: its thread runs while saves are queued and ends with the queue, so
// that nothing is left running when the program ends with no save in hand.
class Worker {
  public:
    ~Worker() {
        std::unique_lock guard(lock_);
        idle_.wait(guard, [&] { return !running_; });
    }

    mirn::settings_store::DeferredSaveTicket push(std::move_only_function<void()> save) {
        mirn::settings_store::DeferredSaveTicket ticket;
        std::lock_guard guard(lock_);
        queue_.push_back({ticket, std::move(save)});
        if (!running_) {
            running_ = true;
            std::thread([this] { run(); }).detach();
        }
        return ticket;
    }

    std::atomic<bool> blocked{false};

  private:
    struct Queued {
        mirn::settings_store::DeferredSaveTicket ticket;
        std::move_only_function<void()> save;
    };

    void run() {
        const mirn::file_lock::LockWaitWatch watch([this](bool waits) { blocked.store(waits); });
        while (std::optional<Queued> next = take()) {
            if (!next->ticket.begin()) continue;
            try {
                next->save();
            } catch (const std::exception& error) {
                mirn::log::warn("a file save failed", {{mirn::log::field::kError, error.what()}});
            }
        }
    }

    // The next save; none once the queue is empty, and the thread ends then.
    std::optional<Queued> take() {
        std::lock_guard guard(lock_);
        if (queue_.empty()) {
            running_ = false;
            idle_.notify_all();
            return std::nullopt;
        }
        Queued next = std::move(queue_.front());
        queue_.pop_front();
        return next;
    }

    std::mutex lock_;
    std::condition_variable idle_;
    std::deque<Queued> queue_;
    bool running_ = false;
};

Worker& worker() {
    static Worker instance;
    return instance;
}

}  // namespace

mirn::settings_store::DeferredSaveTicket post_file_save(std::move_only_function<void()> save) {
    return worker().push(std::move(save));
}

bool file_save_waits_for_another_program() { return worker().blocked.load(); }

}  // namespace settings
