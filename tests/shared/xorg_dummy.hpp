#pragma once

// A real X server of the test's own: Xorg with the dummy video driver on a display number it
// finds free, with its own configuration, log and empty configuration folder, so nothing of the
// machine's X setup is read. Its screen may grow to 5120 × 2160 and it has the outputs DUMMY0
// to DUMMY15, DUMMY0 lit; `xrandr` (run against it) adds modes and lights others, as a second
// client would.
//
//   XorgDummy x;
//   ASSERT_TRUE(x.started()) << x.error();
//   x.xrandr({"--output", "DUMMY1", "--mode", "1280x720_60"});

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bounded_command/child_process.hpp"

namespace mirn::testing {

class XorgDummy {
  public:
    XorgDummy() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirn-xorg-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error_ = "no temporary folder";
            return;
        }
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "conf.d");
        std::ofstream(folder_ / "xorg.conf") << kConfig;
        start_server();
    }

    ~XorgDummy() {
        if (server_) end_server();
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    XorgDummy(const XorgDummy&) = delete;
    XorgDummy& operator=(const XorgDummy&) = delete;

    bool started() const { return server_.has_value() && ready_; }
    const std::string& error() const { return error_; }
    // ":<number>", as DISPLAY names it.
    std::string display() const { return ":" + std::to_string(number_); }
    const std::filesystem::path& folder() const { return folder_; }

    // Runs xrandr against the server; its standard output, or none when it failed.
    std::optional<std::string> xrandr(const std::vector<std::string>& arguments) const {
        return run("xrandr", arguments);
    }

    // Adds a mode line to the server and gives it to `output` (CVT timings of 60 Hz).
    bool add_mode(const std::string& output, const std::string& name,
                  const std::vector<std::string>& timings) const {
        std::vector<std::string> arguments{"--newmode", name};
        arguments.insert(arguments.end(), timings.begin(), timings.end());
        (void)xrandr(arguments);  // a mode the server already has is not an error for us
        return xrandr({"--addmode", output, name}).has_value();
    }

    // The "WxH+X+Y" geometry xrandr reports for a lit output; empty when it is off.
    std::string geometry(const std::string& output) const {
        const auto text = xrandr({"--current"});
        if (!text) return {};
        std::size_t at = text->find("\n" + output + " ");
        if (at == std::string::npos) return {};
        const std::string line = text->substr(at + 1, text->find('\n', at + 1) - at - 1);
        for (std::size_t start = 0; start < line.size();) {
            std::size_t end = line.find(' ', start);
            if (end == std::string::npos) end = line.size();
            const std::string word = line.substr(start, end - start);
            if (word.find('x') != std::string::npos && word.find('+') != std::string::npos) {
                return word;
            }
            start = end + 1;
        }
        return {};
    }

    // Stops the server without ending it, as a hung server is, and lets it go on again.
    bool pause() const { return signal(SIGSTOP); }
    bool resume() const { return signal(SIGCONT); }

    // Ends the server at once, as a crash would.
    void kill() {
        if (!server_) return;
        end_server();
        server_.reset();
    }

  private:
    static constexpr const char* kConfig =
        "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam 256000\n"
        "EndSection\n"
        "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0-1000.0\n"
        "  VertRefresh 5.0-200.0\nEndSection\n"
        "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  Monitor \"monitor\"\n"
        "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n    Virtual 5120 2160\n"
        "  EndSubSection\nEndSection\n"
        "Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\n"
        "  Option \"AutoAddGPU\" \"false\"\nEndSection\n";

    // Kills the server and removes the lock and socket it leaves behind, while the lock still
    // names it: a server that another test starts meanwhile takes the number once it finds the
    // lock stale, and removing its socket would cut that test off from its own server.
    void end_server() {
        const long ours = lock_holder();
        server_->kill_group();
        (void)server_->reap();
        if (ours == 0 || lock_holder() != ours) return;
        std::error_code ignored;
        std::filesystem::remove(lock_file(number_), ignored);
        std::filesystem::remove(socket_file(number_), ignored);
    }
    // The process the display's lock names (an X server writes its own there); 0 when none.
    long lock_holder() const {
        std::ifstream in(lock_file(number_));
        long pid = 0;
        in >> pid;
        return pid;
    }

    static std::filesystem::path lock_file(int number) {
        return "/tmp/.X" + std::to_string(number) + "-lock";
    }
    static std::filesystem::path socket_file(int number) {
        return "/tmp/.X11-unix/X" + std::to_string(number);
    }

    // The server is the process whose command line names this server's own folder.
    bool signal(int number) const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream in(entry.path() / "cmdline", std::ios::binary);
            const std::string line((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            if (line.find("Xorg") != std::string::npos &&
                line.find(folder_.string()) != std::string::npos) {
                return ::kill(static_cast<pid_t>(std::stol(name)), number) == 0;
            }
        }
        return false;
    }

    // The server picks a free display number itself and writes it on its standard output once
    // it takes connections, so tests running side by side never share one.
    void start_server() {
        auto server = mirn::bounded_command::ChildProcess::start(
            {"Xorg",
             {"-config", (folder_ / "xorg.conf").string(), "-configdir",
              (folder_ / "conf.d").string(), "-logfile", (folder_ / "Xorg.log").string(),
              "-noreset", "-nolisten", "tcp", "-quiet", "-displayfd", "1"}},
            false);
        if (!server) {
            error_ = "Xorg could not be started";
            return;
        }
        server_.emplace(std::move(*server));
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && !server_->has_ended()) {
            pollfd fd{server_->output().get(), POLLIN, 0};
            (void)::poll(&fd, 1, 100);
            char c = 0;
            while (::read(server_->output().get(), &c, 1) == 1) {
                if (c == '\n') {
                    number_ = std::stoi(number);
                    ready_ = true;
                    return;
                }
                number += c;
            }
        }
        error_ = "Xorg did not start; see " + (folder_ / "Xorg.log").string();
        server_->kill_group();
        (void)server_->reap();
        server_.reset();
    }

    std::optional<std::string> run(const std::string& program,
                                   const std::vector<std::string>& arguments) const {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::string_view(*entry).starts_with("DISPLAY=")) continue;
            environment.emplace_back(*entry);
        }
        environment.push_back("DISPLAY=" + display());
        auto child =
            mirn::bounded_command::ChildProcess::start({program, arguments}, false, environment);
        if (!child) return std::nullopt;
        std::string output;
        char buffer[4096];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fd{child->output().get(), POLLIN, 0};
            (void)::poll(&fd, 1, 100);
            const ssize_t n = ::read(child->output().get(), buffer, sizeof buffer);
            if (n > 0) {
                output.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                break;
            }
        }
        const auto status = child->reap();
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
        return output;
    }

    std::filesystem::path folder_;
    std::optional<mirn::bounded_command::ChildProcess> server_;
    int number_ = 0;
    bool ready_ = false;
    std::string error_;
};

}  // namespace mirn::testing
