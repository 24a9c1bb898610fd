#pragma once

// A file's lock held now and then, as another program that changes the file from time to time
// holds it: a save made meanwhile waits for it, and its control says so, for a moment that no
// page's settling covers. A test that judges a press by a moment of that wait fails at once.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace settings::testing {

class LockHeldNowAndThen {
  public:
    // Holds the lock beside `document` ("<document>.lock") for `held`, then lets it go for as
    // long, over and over until destroyed. `held` stays under the patience of the program's
    // locks (3 s), so that a save waits for it and is never refused for it.
    explicit LockHeldNowAndThen(const std::filesystem::path& document,
                                std::chrono::milliseconds held = std::chrono::milliseconds(1500))
        : lock_file_(document.string() + ".lock"), held_(held) {
        std::filesystem::create_directories(document.parent_path());
        other_ = std::thread([this] { run(); });
    }
    ~LockHeldNowAndThen() {
        {
            std::lock_guard guard(mutex_);
            ended_ = true;
        }
        ended_changed_.notify_all();
        other_.join();
    }
    LockHeldNowAndThen(const LockHeldNowAndThen&) = delete;
    LockHeldNowAndThen& operator=(const LockHeldNowAndThen&) = delete;

  private:
    void run() {
        std::unique_lock guard(mutex_);
        while (!ended_) {
            // Taken as soon as the program lets go of it, as the other program would.
            const int fd = ::open(lock_file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0) (void)::flock(fd, LOCK_EX);
            (void)ended_changed_.wait_for(guard, held_, [this] { return ended_; });
            if (fd >= 0) ::close(fd);
            (void)ended_changed_.wait_for(guard, held_, [this] { return ended_; });
        }
    }

    std::filesystem::path lock_file_;
    std::chrono::milliseconds held_;
    std::mutex mutex_;
    std::condition_variable ended_changed_;
    bool ended_ = false;
    std::thread other_;
};

}  // namespace settings::testing
