/*
 * Starts external programs for tests, with stdin from the null device and stdout and stderr
 * appended to a log file. The shared start helper is used by run_command and by
 * ChildProcess::spawn. run_command blocks until the program exits and puts the log in the error on
 * failure. spawn returns an owner that polls the child with WNOHANG and, when destroyed, stops it
 * with SIGTERM and then SIGKILL. find_program looks a program up in PATH and then in fixed system
 * folders.
 */
#include "loopback/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "bounded_command/spawn.hpp"

namespace loopback {
namespace {

std::expected<pid_t, std::string> start(const std::vector<std::string>& argv,
                                        const std::filesystem::path& log) {
    if (argv.empty()) return std::unexpected(std::string("no program to start"));
    // O_APPEND lets several starts share one log, as the server retries on new ports do, without
    // overwriting earlier output.
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log_fd < 0) return std::unexpected("could not open the log of " + argv[0]);
    const mirn::bounded_command::Command command{argv.front(), {argv.begin() + 1, argv.end()}};
    auto pid = mirn::bounded_command::spawn_process(
        argv.front(), command, {mirn::bounded_command::kDevNull, log_fd, log_fd});
    ::close(log_fd);
    if (!pid) return std::unexpected("could not start " + argv[0]);
    return *pid;
}

}  // namespace

std::optional<std::filesystem::path> find_program(const std::string& name) {
    std::string folders = "/usr/sbin:/sbin:/usr/bin:/bin";
    if (const char* path = std::getenv("PATH")) {
        // PATH comes first, so a program found there wins. The system folders are added after it
        // as a fallback, and a folder listed twice is just checked twice.
        folders = std::string(path) + ":" + folders;
    }
    std::istringstream stream(folders);
    std::string folder;
    while (std::getline(stream, folder, ':')) {
        // An empty entry, from a leading, trailing or doubled colon, is skipped instead of being
        // read as the current folder.
        if (folder.empty()) {
            continue;
        }
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::expected<void, std::string> run_command(const std::vector<std::string>& argv,
                                             const std::filesystem::path& log) {
    auto pid = start(argv, log);
    if (!pid) {
        return std::unexpected(pid.error());
    }
    int status = 0;
    // The wait is retried when a signal interrupts it; any other error gives up on the child.
    while (::waitpid(*pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::unexpected("lost track of " + argv[0]);
        }
    }
    // Death by a signal counts as failure, like a nonzero exit, and the log's text becomes the
    // error.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::unexpected(argv[0] + " failed: " + read_file(log));
    }
    return {};
}

std::expected<ChildProcess, std::string> ChildProcess::spawn(const std::vector<std::string>& argv,
                                                             const std::filesystem::path& log) {
    auto pid = start(argv, log);
    if (!pid) {
        return std::unexpected(pid.error());
    }
    return ChildProcess(*pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), reaped_(other.reaped_) {}

bool ChildProcess::running() {
    if (pid_ < 0 || reaped_) {
        return false;
    }
    int status = 0;
    // Reaping the exited child here keeps later kill calls from reaching a pid that may have been
    // reused by another process.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
    }
    return !reaped_;
}

ChildProcess::~ChildProcess() {
    if (pid_ < 0 || !running()) {
        return;
    }
    ::kill(pid_, SIGTERM);
    // Servers shut their own children down on SIGTERM; give them a bounded moment.
    for (int i = 0; i < 200 && running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (running()) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A missing file inserts nothing, so the result is an empty string.
    text << in.rdbuf();
    return text.str();
}

}  // namespace loopback
