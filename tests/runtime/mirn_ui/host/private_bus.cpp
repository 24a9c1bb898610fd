#include "private_bus.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace mirn::ui::host::testing {
namespace {

constexpr std::chrono::seconds kStartLimit{10};

}  // namespace

PrivateBus::PrivateBus() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirn-bus-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "no temporary folder";
        return;
    }
    folder_ = pattern;

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        return;
    }
    std::string listen = "--address=unix:dir=" + folder_.string();
    std::vector<std::string> args = {"dbus-daemon", "--session", "--nofork", "--print-address",
                                     listen};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The daemon ends with the test process, even when that one is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        dup2(out[1], STDOUT_FILENO);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        execvp("dbus-daemon", argv.data());
        _exit(127);
    }
    if (quiet >= 0) close(quiet);
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        error_ = "dbus-daemon could not be started: " + std::system_category().message(errno);
        return;
    }

    // The daemon prints its address, then a newline, once it listens.
    auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    std::string printed;
    while (printed.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
        std::array<char, 256> chunk;
        ssize_t got = read(out[0], chunk.data(), chunk.size());
        if (got <= 0) break;
        printed.append(chunk.data(), static_cast<std::size_t>(got));
    }
    close(out[0]);
    if (auto end = printed.find('\n'); end != std::string::npos) {
        address_ = printed.substr(0, end);
    } else {
        error_ = "dbus-daemon printed no address";
    }
}

PrivateBus::~PrivateBus() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

}  // namespace mirn::ui::host::testing
