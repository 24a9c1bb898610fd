/*
 * Starts a program with fork and exec, with its standard output (and optionally its errors) on a
 * close-on-exec pipe, then reads that pipe with a deadline and reaps the process. A failed `pipe2`
 * or `fork` leaves `pid_` or `out_` at -1, so `started()` reports false and `read` returns
 * nothing. `wait` sets `pid_` to -1 once the process is reaped, so the destructor only signals and
 * reaps a process that has not been collected yet.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <thread>

namespace mirn::ui::host::testing {

ChildProcess::ChildProcess(std::vector<std::string> args, Options options) {
    // The pointers come from `args`, which lives until the constructor returns, so `argv` stays
    // valid through exec in the child.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls from here to exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before `prctl` ran, no death signal would ever come, so a changed
        // parent pid ends the child at once.
        if (getppid() != parent) _exit(127);
        if (options.user) {
            gid_t group = *options.user;
            // Supplementary groups and the group are dropped before `setuid`, because after giving
            // up root the process may no longer change them.
            if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(*options.user) != 0) {
                _exit(126);
            }
        }
        dup2(out[1], STDOUT_FILENO);
        dup2(options.capture_errors ? out[1] : quiet, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (quiet >= 0) close(quiet);
    // The parent closes its write end so the read end sees end of file once the child and its own
    // copies have exited.
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        return;
    }
    out_ = out[0];
}

ChildProcess::~ChildProcess() {
    if (out_ >= 0) close(out_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string ChildProcess::read(std::chrono::milliseconds limit, std::optional<char> until) {
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (out_ >= 0 && !(until && text.find(*until) != std::string::npos)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{out_, POLLIN, 0};
        // The wait is recomputed each pass, so the whole read never runs past `limit`: with 100 ms
        // and a first chunk after 30 ms, the next `poll` gets about 70 ms.
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
        std::array<char, 512> chunk;
        ssize_t got = ::read(out_, chunk.data(), chunk.size());
        if (got <= 0) break;
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return text;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            // A normal exit yields its code, while a death by signal yields 128 plus the signal
            // number, so SIGTERM (15) yields 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

}  // namespace mirn::ui::host::testing
