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

// One worker for the program. Its thread starts with the first save, waits for the next one
// while idle, and is joined when the program ends, after what was queued has run: a save taken
// is carried out, and no thread outlives the queue it reads.
class Worker {
  public:
    ~Worker() {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    mirn::settings_store::DeferredSaveTicket push(std::move_only_function<void()> save) {
        mirn::settings_store::DeferredSaveTicket ticket;
        {
            std::lock_guard guard(lock_);
            queue_.push_back({ticket, std::move(save)});
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        changed_.notify_all();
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

    // The next save, once there is one; none once the program ends with the queue empty.
    std::optional<Queued> take() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return std::nullopt;
        Queued next = std::move(queue_.front());
        queue_.pop_front();
        return next;
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Queued> queue_;
    bool stopping_ = false;
    // Declared last: joined before the queue it reads goes.
    std::thread thread_;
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
