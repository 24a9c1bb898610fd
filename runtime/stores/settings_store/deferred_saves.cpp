#include "settings_store/deferred_saves.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "log/log.hpp"

namespace mirn::settings_store {

namespace {

// One writer for the process. Its thread starts with the first save and is joined when the
// process ends; by then the application has drained it.
class Writer {
  public:
    ~Writer() {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void push(DeferredSave save) {
        {
            std::lock_guard guard(lock_);
            queue_.push_back(std::move(save));
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        changed_.notify_all();
    }

    bool pending() {
        std::lock_guard guard(lock_);
        return !queue_.empty() || running_;
    }

    void drain() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return queue_.empty() && !running_; });
    }

  private:
    void run() {
        std::unique_lock guard(lock_);
        for (;;) {
            changed_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
            // Whatever was queued still runs when the process ends: it was accepted.
            if (queue_.empty()) return;
            DeferredSave save = std::move(queue_.front());
            queue_.pop_front();
            running_ = true;
            guard.unlock();
            try {
                save();
            } catch (const std::exception& error) {
                mirn::log::warn("a deferred settings save failed",
                                {{mirn::log::field::kError, error.what()}});
            }
            guard.lock();
            running_ = false;
            changed_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<DeferredSave> queue_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

Writer& writer() {
    static Writer instance;
    return instance;
}

}  // namespace

void defer_save(DeferredSave save) { writer().push(std::move(save)); }

bool saves_pending() { return writer().pending(); }

void drain_saves() { writer().drain(); }

std::optional<mirn::file_lock::FileLock> try_lock_document_now(const std::filesystem::path& path) {
    auto lock = mirn::file_lock::FileLock::acquire(mirn::file_lock::FileLock::beside(path),
                                                   "the settings", std::chrono::milliseconds(0));
    if (!lock) return std::nullopt;
    return std::move(*lock);
}

}  // namespace mirn::settings_store
