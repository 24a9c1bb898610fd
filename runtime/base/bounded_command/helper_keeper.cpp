#include "bounded_command/helper_keeper.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace mirn::bounded_command {
namespace {

// Everything below run_keeper runs in the forked keeper of a program with many threads: only
// calls that are safe after fork (system calls, no allocation, no locks) are made there.

constexpr int kErrorFd = 3;  // the keeper's copy of the start-error pipe, until the helper runs
// How often a waiting keeper looks whether the program is still there; the helper's end and the
// signals above wake it at once.
constexpr long kWaitTickNs = 250'000'000;
// The pause between two looks at a tree that is ending.
constexpr long kSweepPauseNs = 5'000'000;
constexpr int kMaxDepth = 32;
constexpr int kSweepRounds = 200;

// What the keeper needs, prepared before the fork.
struct KeeperPlan {
    const char* executable;
    char* const* argv;
    char* const* envp;
    StandardStreams streams;
    int error_pipe;
    pid_t program;
};

std::int64_t now_ns() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

void pause_ns(long ns) {
    timespec t{0, ns};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

void all_signals_default() {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &fallback, nullptr);
    }
}

// Puts `fd` (or /dev/null, or nothing for the inherited stream) at `target`, open across exec.
bool place(int fd, int target, int null_flags) {
    if (fd == kInherited) return true;
    if (fd == kDevNull) {
        const int opened = ::open("/dev/null", null_flags | O_CLOEXEC);
        if (opened < 0) return false;
        fd = opened;
    }
    if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
}

// The pids in /proc/<pid>/task/<pid>/children (the children its main thread started, and the
// orphans it adopted), at most `room` of them.
int children_of(pid_t pid, pid_t* out, int room) {
    char path[64];
    int n = 0;
    // "/proc/<pid>/task/<pid>/children", written without the formatting functions.
    const auto put = [&](const char* text) {
        while (*text != '\0' && n < 63) path[n++] = *text++;
    };
    const auto put_number = [&](pid_t value) {
        char digits[16];
        int d = 0;
        do {
            digits[d++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0 && d < 16);
        while (d > 0 && n < 63) path[n++] = digits[--d];
    };
    put("/proc/");
    put_number(pid);
    put("/task/");
    put_number(pid);
    put("/children");
    path[n] = '\0';
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[4096];
    ssize_t got = 0;
    do {
        got = ::read(fd, text, sizeof text - 1);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0) return 0;
    int found = 0;
    pid_t value = 0;
    bool in_number = false;
    for (ssize_t i = 0; i <= got && found < room; ++i) {
        const char c = i < got ? text[i] : ' ';
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            in_number = true;
        } else if (in_number) {
            out[found++] = value;
            value = 0;
            in_number = false;
        }
    }
    return found;
}

// Sends `sig` to every process below `pid`, the deepest first seen last.
void signal_below(pid_t pid, int sig, int depth) {
    if (depth >= kMaxDepth) return;
    pid_t children[256];
    const int count = children_of(pid, children, 256);
    for (int i = 0; i < count; ++i) {
        ::kill(children[i], sig);
        signal_below(children[i], sig, depth + 1);
    }
}

struct Tree {
    pid_t keeper;
    pid_t helper;
    int helper_status = 0;
    bool helper_ended = false;

    // Collects every child that has ended; true while the keeper has children left.
    bool collect() {
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(-1, &status, WNOHANG);
            if (done == helper) {
                helper_status = status;
                helper_ended = true;
                continue;
            }
            if (done > 0) continue;
            if (done < 0 && errno == EINTR) continue;
            return !(done < 0 && errno == ECHILD);
        }
    }

    // TERM to the tree, at most `grace_ns` for it to go, then KILL until nothing is left.
    void end(std::int64_t grace_ns) {
        signal_below(keeper, SIGTERM, 0);
        const std::int64_t deadline = now_ns() + grace_ns;
        while (collect() && now_ns() < deadline) pause_ns(kSweepPauseNs);
        for (int round = 0; round < kSweepRounds && collect(); ++round) {
            // A process killed leaves its children to the keeper: the next round reaches them.
            signal_below(keeper, SIGKILL, 0);
            pause_ns(kSweepPauseNs);
        }
    }

    // Exits as the helper did: with its status, or by its signal.
    [[noreturn]] void exit_as_helper() const {
        if (!helper_ended || WIFSIGNALED(helper_status)) {
            const int sig = helper_ended ? WTERMSIG(helper_status) : SIGKILL;
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            ::signal(sig, SIG_DFL);
            sigset_t only;
            sigemptyset(&only);
            sigaddset(&only, sig);
            ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
            ::kill(keeper, sig);
            ::_exit(128 + sig);
        }
        ::_exit(WEXITSTATUS(helper_status));
    }
};

[[noreturn]] void fail_start(int error) {
    static_cast<void>(::write(kErrorFd, &error, sizeof error));
    ::_exit(127);
}

[[noreturn]] void run_keeper(const KeeperPlan& plan) {
    all_signals_default();
    sigset_t waited;
    sigemptyset(&waited);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD, kEndTreeNow}) sigaddset(&waited, sig);
    ::sigprocmask(SIG_SETMASK, &waited, nullptr);
    ::setpgid(0, 0);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    // Told apart from the program in a process list.
    ::prctl(PR_SET_NAME, "helper-keeper", 0, 0, 0);

    // The start-error pipe and the streams go to their places; nothing else of the program's
    // stays open in the keeper or reaches the helper.
    int error_pipe = plan.error_pipe;
    if (error_pipe < kErrorFd + 1) error_pipe = ::fcntl(error_pipe, F_DUPFD_CLOEXEC, 64);
    int streams[3] = {plan.streams.input, plan.streams.output, plan.streams.error_output};
    for (int& fd : streams) {
        if (fd >= 0 && fd <= kErrorFd) fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 64);
    }
    if (::dup2(error_pipe, kErrorFd) != kErrorFd) ::_exit(127);
    ::fcntl(kErrorFd, F_SETFD, FD_CLOEXEC);
    if (!place(streams[0], STDIN_FILENO, O_RDONLY) || !place(streams[1], STDOUT_FILENO, O_WRONLY) ||
        !place(streams[2], STDERR_FILENO, O_WRONLY)) {
        fail_start(errno);
    }
    ::syscall(SYS_close_range, kErrorFd + 1, ~0U, 0);

    const pid_t helper = ::fork();
    if (helper < 0) fail_start(errno);
    if (helper == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(plan.executable, plan.argv, plan.envp);
        fail_start(errno);
    }
    ::close(kErrorFd);
    // The keeper holds none of the helper's pipes: they close when the helper's tree has gone.
    const int null = ::open("/dev/null", O_RDWR);
    for (const int target : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, target);
    if (null > STDERR_FILENO) ::close(null);

    Tree tree{::getpid(), helper};
    std::int64_t deadline = 0;  // once asked to end: when what is left is killed
    for (;;) {
        siginfo_t info{};
        const timespec tick{0, kWaitTickNs};
        const int sig = ::sigtimedwait(&waited, &info, &tick);
        if (sig == kEndTreeNow) {
            tree.end(0);
            tree.exit_as_helper();
        }
        const bool orphaned = ::getppid() != plan.program;
        if ((sig == SIGTERM || sig == SIGINT || sig == SIGHUP || orphaned) && deadline == 0) {
            signal_below(tree.keeper, sig > 0 && sig != SIGCHLD ? sig : SIGTERM, 0);
            deadline = now_ns() +
                       std::chrono::duration_cast<std::chrono::nanoseconds>(kKeeperGrace).count();
        }
        tree.collect();
        if (tree.helper_ended) {
            tree.end(std::chrono::duration_cast<std::chrono::nanoseconds>(kLeftoverGrace).count());
            tree.exit_as_helper();
        }
        if (deadline != 0 && now_ns() >= deadline) {
            tree.end(0);
            tree.exit_as_helper();
        }
    }
}

}  // namespace

std::expected<pid_t, Error> spawn_kept_process(
    const std::filesystem::path& executable, const Command& command, StandardStreams streams,
    const std::optional<std::vector<std::string>>& environment) {
    if (auto checked = check_arguments(command); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    const ExecVectors vectors(command, environment);
    int error_pipe[2];
    if (::pipe2(error_pipe, O_CLOEXEC) != 0) {
        return std::unexpected(errors::start_failed(command.program, errno));
    }
    const KeeperPlan plan{executable.c_str(), vectors.argv(), vectors.envp(), streams,
                          error_pipe[1], ::getpid()};
    const pid_t keeper = ::fork();
    if (keeper == 0) run_keeper(plan);
    const int fork_error = errno;
    ::close(error_pipe[1]);
    if (keeper < 0) {
        ::close(error_pipe[0]);
        return std::unexpected(errors::start_failed(command.program, fork_error));
    }
    // The pipe closes unread once the helper runs; an error number means it never did.
    int start_error = 0;
    ssize_t got = 0;
    do {
        got = ::read(error_pipe[0], &start_error, sizeof start_error);
    } while (got < 0 && errno == EINTR);
    ::close(error_pipe[0]);
    if (got == static_cast<ssize_t>(sizeof start_error)) {
        int status = 0;
        while (::waitpid(keeper, &status, 0) < 0 && errno == EINTR) {
        }
        return std::unexpected(start_error == ENOENT
                                   ? errors::not_found(command.program)
                                   : errors::start_failed(command.program, start_error));
    }
    return keeper;
}

}  // namespace mirn::bounded_command
