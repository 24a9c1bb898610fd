#include "bounded_command/reaper.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "rt/unique_fd.hpp"

namespace mirn::bounded_command {
namespace {

using mirn::rt::UniqueFd;

// How often a program without a process descriptor is looked at; others wake the thread.
constexpr int kPollWithoutPidfdMs = 1000;

struct Adopted {
    pid_t pid = -1;
    UniqueFd exit_fd;  // readable once the program has exited; invalid where the kernel has none
};

UniqueFd open_exit_fd(pid_t pid) {
#ifdef SYS_pidfd_open
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    static_cast<void>(pid);
    return UniqueFd();
#endif
}

// True once `pid` has been collected, or is no child of this process to collect.
bool collect(pid_t pid) {
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(pid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    return result == pid || (result < 0 && errno == ECHILD);
}

class Reaper {
  public:
    static Reaper& shared() {
        static Reaper reaper;
        return reaper;
    }

    Reaper() : wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;
    ~Reaper() {
        if (!thread_.joinable()) return;
        thread_.request_stop();
        wake();
        thread_.join();
    }

    void adopt(pid_t pid) {
        const std::lock_guard lock(mutex_);
        arrivals_.push_back(pid);
        if (!thread_.joinable()) {
            try {
                thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
            } catch (const std::system_error&) {
                // The program stays listed: the next adoption tries to start the thread again.
                return;
            }
        }
        wake();
    }

  private:
    void wake() const {
        if (!wake_.valid()) return;
        const std::uint64_t one = 1;
        static_cast<void>(::write(wake_.get(), &one, sizeof one));
    }

    void drain_wake() const {
        std::uint64_t count = 0;
        static_cast<void>(::read(wake_.get(), &count, sizeof count));
    }

    void take_arrivals(std::vector<Adopted>& children) {
        std::vector<pid_t> arrivals;
        {
            const std::lock_guard lock(mutex_);
            arrivals.swap(arrivals_);
        }
        for (const pid_t pid : arrivals) children.push_back({pid, open_exit_fd(pid)});
    }

    void run(const std::stop_token& stop) {
        std::vector<Adopted> children;
        std::vector<pollfd> watched;
        while (!stop.stop_requested()) {
            take_arrivals(children);
            std::erase_if(children, [](const Adopted& child) { return collect(child.pid); });
            watched.clear();
            // Without the wake descriptor, the thread looks again at every interval.
            bool timed = !wake_.valid();
            if (wake_.valid()) watched.push_back({wake_.get(), POLLIN, 0});
            for (const Adopted& child : children) {
                if (child.exit_fd.valid()) {
                    watched.push_back({child.exit_fd.get(), POLLIN, 0});
                } else {
                    timed = true;
                }
            }
            const int ready =
                ::poll(watched.data(), watched.size(), timed ? kPollWithoutPidfdMs : -1);
            if (ready > 0 && wake_.valid() && (watched.front().revents & POLLIN) != 0) {
                drain_wake();
            }
        }
    }

    std::mutex mutex_;
    std::vector<pid_t> arrivals_;  // adopted, not yet taken by the thread
    UniqueFd wake_;
    std::jthread thread_;
};

}  // namespace

void reap_when_done(pid_t pid) { Reaper::shared().adopt(pid); }

}  // namespace mirn::bounded_command
