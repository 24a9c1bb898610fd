/*
 * Holds both ends of the restore watch. The program spawns it as a separate process with a pipe on
 * its standard input. The watch parses its arguments, waits on that pipe until the deadline plus
 * grace, and then puts the previous layout back through RandR when the restore file still names
 * its change. RestoreWatch owns the program's write end and the child's pid: release writes one
 * byte, and closing the pipe hands the pid to the reaper.
 */
#include "settings_store/hardware/restore_watch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bounded_command/reaper.hpp"
#include "rt/sigpipe_guard.hpp"
#include "log/log.hpp"
#include "settings_store/hardware/display_transaction.hpp"
#include "settings_store/hardware/randr_connection.hpp"
#include "settings_store/hardware/randr_plan.hpp"
#include "settings_store/hardware/randr_screen.hpp"
#include "settings_store/hardware/restore_record.hpp"

extern char** environ;

namespace mirn::settings_store::hardware {
namespace {

// This is the byte a release writes; released_before accepts any single byte, so its value is
// never checked.
constexpr char kReleased = 'r';

// Only a whole decimal number counts: "12x" leaves "x" unread and gives none, as does a value too
// large for 64 bits.
std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Arguments come as name/value pairs in any order, and a repeated name overwrites the earlier
// value. An unknown name, a bad deadline, an odd count, or a missing display, file, change or
// deadline gives none.
std::optional<RestoreWatchRequest> parse(std::span<const char* const> arguments) {
    RestoreWatchRequest request;
    bool deadline = false;
    for (std::size_t i = 0; i + 1 < arguments.size(); i += 2) {
        const std::string_view name = arguments[i];
        const std::string_view value = arguments[i + 1];
        if (name == "--display") {
            request.display = value;
        } else if (name == "--restore-file") {
            request.restore_file = std::filesystem::path(value);
        } else if (name == "--change") {
            request.change = value;
        } else if (name == "--deadline-ms") {
            const auto ms = number(value);
            if (!ms) return std::nullopt;
            request.deadline_ms = *ms;
            deadline = true;
        } else {
            return std::nullopt;
        }
    }
    if (arguments.size() % 2 != 0 || !deadline || request.display.empty() ||
        request.restore_file.empty() || request.change.empty()) {
        return std::nullopt;
    }
    return request;
}

// Waits on the pipe until the program releases the watch (true) or the moment to act comes
// (false). The pipe's end alone does not release it: the program may have crashed.
bool released_before(std::uint64_t act_at_ms, int pipe_fd) {
    // Once poll fails or the pipe ends, the watch stops listening and sleeps out the rest, since
    // only a byte may release it.
    bool listening = true;
    while (true) {
        const std::uint64_t now = unix_ms();
        if (now >= act_at_ms) return false;
        // Each round waits at most a minute and then reads the clock again; for example, 150000 ms
        // left gives waits of 60000, 60000 and 30000.
        const auto wait = static_cast<int>(std::min<std::uint64_t>(act_at_ms - now, 60'000));
        if (!listening) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            continue;
        }
        pollfd fd{pipe_fd, POLLIN, 0};
        const int ready = ::poll(&fd, 1, wait);
        if (ready < 0 && errno != EINTR) listening = false;
        if (ready <= 0) continue;
        char word = 0;
        const ssize_t n = ::read(pipe_fd, &word, 1);
        if (n == 1) return true;
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) listening = false;
    }
}

bool still_ours(const RestoreWatchRequest& request) {
    const auto record = randr::read_restore_record(request.restore_file);
    return record && record->change == request.change && record->display == request.display;
}

std::expected<void, std::string> put_back(const RestoreWatchRequest& request) {
    const auto record = randr::read_restore_record(request.restore_file);
    // The record is checked here and again before it is forgotten.
    if (!record || record->change != request.change || record->display != request.display) {
        return {};  // kept, put back by the program, or replaced by a later change
    }
    // The watch opens its own connection to the named server, since it shares nothing with the
    // program.
    auto x = randr::Connection::open(request.display);
    if (!x) return std::unexpected(x.error());
    auto screen = (*x)->read();
    if (!screen) return std::unexpected(screen.error());
    std::vector<std::string> left;
    // The layout is worked out against what the server shows now, so outputs another program
    // changed after the change stay as they are.
    auto plan = randr::plan_layout(
        *screen, randr::layout_to_restore(*record, randr::config_of(*screen), left));
    if (!plan) return std::unexpected(plan.error());
    if (auto applied = (*x)->apply(*plan); !applied) return std::unexpected(applied.error());
    // The record is read again before removal, so a later change that wrote its own record during
    // the restore keeps it.
    if (still_ours(request)) randr::forget_restore_record(request.restore_file);
    return {};
}

}  // namespace

std::expected<RestoreWatch, std::string> RestoreWatch::start(const std::filesystem::path& program,
                                                             const RestoreWatchRequest& request) {
    int fds[2] = {-1, -1};
    // O_CLOEXEC keeps both ends out of other children; the dup2 below still puts the read end on
    // the watch's standard input, because a descriptor made by dup2 does not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(std::string("no pipe for the watch"));
    // The program's end never blocks: a release is one byte into an empty pipe.
    (void)::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const std::string deadline = std::to_string(request.deadline_ms);
    const std::string file = request.restore_file.string();
    const std::string path = program.string();
    // The arguments follow what parse takes, after the program path. The strings they point into
    // live until posix_spawn returns.
    std::vector<const char*> argv = {
        path.c_str(),     "--display", request.display.c_str(), "--restore-file",
        file.c_str(),     "--change",  request.change.c_str(),  "--deadline-ms",
        deadline.c_str(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // A session of its own: it outlives the program on purpose (see the header).
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // The child starts with no blocked signals and with these five at their defaults, whatever the
    // program has set for itself; an ignored SIGPIPE, for instance, would otherwise carry over
    // exec.
    for (int signal : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGCHLD}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, path.c_str(), &actions, &attributes,
                                     const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[0]);
    if (failed != 0) {
        ::close(fds[1]);
        return std::unexpected(path + " could not be started: " + std::strerror(failed));
    }
    return RestoreWatch(pid, fds[1]);
}

RestoreWatch::RestoreWatch(RestoreWatch&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pipe_fd_(std::exchange(other.pipe_fd_, -1)) {}

RestoreWatch& RestoreWatch::operator=(RestoreWatch&& other) noexcept {
    if (this != &other) {
        close_pipe();
        pid_ = std::exchange(other.pid_, -1);
        pipe_fd_ = std::exchange(other.pipe_fd_, -1);
    }
    return *this;
}

RestoreWatch::~RestoreWatch() { close_pipe(); }

// The byte is written before the pipe is closed, so the watch reads it before it sees the end. A
// write that fails (full pipe, or a watch already gone) is ignored.
void RestoreWatch::release() {
    if (pipe_fd_ >= 0) {
        // A watch that has already ended has closed its end of the pipe.
        const mirn::rt::SigpipeGuard guard;
        const char word = kReleased;
        (void)::write(pipe_fd_, &word, 1);
    }
    close_pipe();
}

void RestoreWatch::close_pipe() {
    if (pipe_fd_ >= 0) ::close(std::exchange(pipe_fd_, -1));
    // Released, the watch ends at once; let go, it ends after the deadline. Either way the
    // process's reaper collects it when it does, so it never lingers as a zombie of a program
    // that runs on for hours (nothing here waits for it).
    if (pid_ > 0) mirn::bounded_command::reap_when_done(std::exchange(pid_, -1));
}

int run_restore_watch(std::span<const char* const> arguments) {
    const auto request = parse(arguments);
    if (!request) {
        mirn::log::warn("the display restore watch was started with arguments it does not take");
        return 2;
    }
    // The watch acts kRestoreWatchGrace after the deadline; for example, a deadline of 1,000,000
    // ms acts at 1,000,400.
    const std::uint64_t act_at =
        request->deadline_ms + static_cast<std::uint64_t>(kRestoreWatchGrace.count());
    // The exit status is 0 when released or when the restore succeeds or is not needed, 1 when it
    // fails, and 2 for bad arguments.
    if (released_before(act_at, STDIN_FILENO)) return 0;
    if (auto restored = put_back(*request); !restored) {
        mirn::log::warn("could not restore the display layout of an unkept change",
                        {{mirn::log::field::kError, restored.error()}});
        return 1;
    }
    return 0;
}

}  // namespace mirn::settings_store::hardware
