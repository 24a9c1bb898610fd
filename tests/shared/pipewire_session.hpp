#pragma once

// A real PipeWire with WirePlumber (or without it, to see a session that has no session
// manager), started by a test in a folder of its own: its own runtime
// folder (the socket), configuration and state, and a session bus of its own for WirePlumber.
// The configuration gives it two stereo null sinks and a microphone fed by a third sink, and
// turns off the session manager's hardware monitors, so the graph holds only the test's devices
// whatever the machine has. While the object lives, XDG_RUNTIME_DIR and PIPEWIRE_RUNTIME_DIR
// point at it, so that the test's own calls reach it; `client_environment()` gives the same to a
// program the test starts. Every process it started is ended when it is dropped.
//
//   PipeWireSession pipewire;
//   ASSERT_TRUE(pipewire.ready()) << pipewire.error();

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bounded_command/program_lookup.hpp"
#include "bounded_command/run.hpp"
#include "bounded_command/spawn.hpp"
#include "shared/bus_config.hpp"

namespace mirn::testing {

class PipeWireSession {
  public:
    static constexpr const char* kSpeakers = "Test Speakers";
    static constexpr const char* kHeadphones = "Test Headphones";
    static constexpr const char* kMicrophone = "Test Microphone";
    // The sink that feeds the microphone.
    static constexpr const char* kMicrophoneFeed = "Test Microphone Feed";
    static constexpr const char* kMicrophoneFeedNode = "test-microphone-feed";

    enum class SessionManager : std::uint8_t { started, absent };

    explicit PipeWireSession(SessionManager session_manager = SessionManager::started) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirn-pipewire-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error_ = "no temporary folder";
            return;
        }
        folder_ = pattern;
        for (const char* dir : {"runtime", "config/pipewire/pipewire.conf.d",
                                "config/wireplumber/main.lua.d",
                                "config/wireplumber/bluetooth.lua.d", "state", "data"}) {
            std::filesystem::create_directories(folder_ / dir);
        }
        std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
        write(folder_ / "config/pipewire/pipewire.conf.d/50-test-devices.conf", kDevices);
        write(folder_ / "config/wireplumber/main.lua.d/51-test-no-hardware.lua",
              "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\n"
              "libcamera_monitor.enabled = false\n");
        write(folder_ / "config/wireplumber/bluetooth.lua.d/51-test-no-hardware.lua",
              "bluez_monitor.enabled = false\n");
        BusConfig bus;
        bus.listen = "unix:path=" + (folder_ / "runtime/bus").string();
        write_bus_config(folder_ / "session.conf", bus);

        environment_ = {"PATH=/usr/bin:/bin",
                        "HOME=" + folder_.string(),
                        "XDG_RUNTIME_DIR=" + (folder_ / "runtime").string(),
                        "PIPEWIRE_RUNTIME_DIR=" + (folder_ / "runtime").string(),
                        "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                        "XDG_STATE_HOME=" + (folder_ / "state").string(),
                        "XDG_DATA_HOME=" + (folder_ / "data").string(),
                        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder_ / "runtime/bus").string()};
        set_environment("XDG_RUNTIME_DIR", (folder_ / "runtime").string());
        set_environment("PIPEWIRE_RUNTIME_DIR", (folder_ / "runtime").string());
        set_environment("PIPEWIRE_REMOTE", std::nullopt);

        if (!start({"dbus-daemon", {"--nofork", "--config-file=" + (folder_ / "session.conf").string()}},
                   "dbus.log") ||
            !wait_for([&] { return std::filesystem::exists(folder_ / "runtime/bus"); })) {
            error_ = "the session bus did not start";
            return;
        }
        if (!start({"pipewire", {}}, "pipewire.log") ||
            !wait_for([&] { return std::filesystem::exists(folder_ / "runtime/pipewire-0"); })) {
            error_ = "pipewire did not start";
            return;
        }
        if (session_manager == SessionManager::absent) {
            // Ready once the server lists the test's devices itself; nobody chooses defaults.
            if (!wait_for([&] { return wpctl({"status"}).find(kHeadphones) != std::string::npos; })) {
                error_ = "pipewire listed none of the test's devices";
                return;
            }
            ready_ = true;
            return;
        }
        if (!start_session_manager()) {
            error_ = "wireplumber chose no default devices";
            return;
        }
        ready_ = true;
    }

    // Ends the session manager, as a person's machine loses it: the server stays and keeps its
    // devices, but nobody keeps the defaults.
    void stop_session_manager() {
        if (!session_manager_) return;
        stop(*session_manager_);
        std::erase(children_, *session_manager_);
        session_manager_.reset();
    }
    // Starts it (again) and waits until it has chosen the defaults among the test's devices.
    bool start_session_manager() {
        if (!start({"wireplumber", {}}, "wireplumber.log")) return false;
        session_manager_ = children_.back();
        return wait_for([&] {
            const std::string status = wpctl({"status"});
            return marked_default(status, kSpeakers) && marked_default(status, kMicrophone);
        });
    }

    PipeWireSession(const PipeWireSession&) = delete;
    PipeWireSession& operator=(const PipeWireSession&) = delete;

    ~PipeWireSession() {
        // The session manager first, then the server, then the bus it spoke on.
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) stop(*it);
        for (const auto& [name, value] : previous_) set_environment(name, value);
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }
    // The environment entries a program needs to reach this PipeWire.
    std::vector<std::string> client_environment() const {
        return {"XDG_RUNTIME_DIR=" + (folder_ / "runtime").string(),
                "PIPEWIRE_RUNTIME_DIR=" + (folder_ / "runtime").string()};
    }
    const std::filesystem::path& folder() const { return folder_; }

    // What "wpctl" prints for `args`; empty when it failed.
    std::string wpctl(const std::vector<std::string>& args) const { return tool("wpctl", args); }
    // Runs one of PipeWire's tools against this server; its standard output, empty on failure.
    std::string tool(const std::string& program, const std::vector<std::string>& args) const {
        auto output = mirn::bounded_command::run(
            program, args, mirn::bounded_command::kDefaultOutputLimit, std::chrono::seconds(5));
        if (!output || !output->succeeded()) return {};
        return output->standard_output;
    }

    // Starts a program in the session (a player that makes a stream, say); it is ended with the
    // session. Its output goes to a log in the session's folder.
    bool start_client(const std::string& program, const std::vector<std::string>& args) {
        return start({program, args}, "client.log");
    }

    // Starts watching the graph's links and waits until the watch is connected: every link
    // made from then on is written down as it appears, however briefly it lives. A stream that
    // plays for a second can be over before a busy machine has run "pw-link -l" a few times, so
    // a test that looks for such a link watches before the stream starts rather than polling
    // while it plays.
    bool watch_links() {
        // Line-buffered, so that each change reaches the file as it is printed. The input ports
        // are listed too: the watch's first lines ("= test-speakers:playback_FL") say it is
        // connected.
        return start({"stdbuf", {"-oL", "pw-link", "--monitor", "--links", "--input"}},
                     kLinksLog) &&
               wait_for([&] { return links_seen().find("= test-speakers:") != std::string::npos; });
    }
    // What the watch has written so far: "= <input port>" for each port there at its start,
    // then "+ <output port> -> <input port>" for each link made, "- ..." for each link gone.
    std::string links_seen() const {
        std::ifstream in(folder_ / kLinksLog);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    template <class F>
    static bool wait_for(F&& holds, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!holds()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

  private:
    static constexpr const char* kLinksLog = "links.log";

    // The microphone is the far end of a loopback whose near end is a sink: what a test plays
    // into the feed is what the microphone hears.
    static constexpr const char* kDevices = R"(context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = "test-speakers"
             node.description = "Test Speakers" media.class = Audio/Sink
             audio.position = [ FL FR ] priority.session = 2000 object.linger = true } }
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = "test-headphones"
             node.description = "Test Headphones" media.class = Audio/Sink
             audio.position = [ FL FR ] priority.session = 1000 object.linger = true } }
]
context.modules = [
  { name = libpipewire-module-loopback
    args = { node.description = "Test Microphone"
             capture.props = { node.name = "test-microphone-feed"
                               node.description = "Test Microphone Feed" media.class = Audio/Sink
                               audio.position = [ MONO ] priority.session = 100 }
             playback.props = { node.name = "test-microphone" node.description = "Test Microphone"
                                media.class = Audio/Source audio.position = [ MONO ]
                                priority.session = 2000 } } }
]
)";
    // A "status" line that names the device with the default's star.
    static bool marked_default(const std::string& status, const std::string& name) {
        std::istringstream lines(status);
        for (std::string line; std::getline(lines, line);) {
            if (line.find(name) != std::string::npos && line.find('*') != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    static void write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    void set_environment(const std::string& name, const std::optional<std::string>& value) {
        if (!previous_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            previous_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

    bool start(const mirn::bounded_command::Command& command, const std::string& log) {
        const int fd = ::open((folder_ / log).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                              0600);
        auto executable = mirn::bounded_command::find_program(command.program, "/usr/bin:/bin");
        if (!executable) {
            if (fd >= 0) ::close(fd);
            return false;
        }
        mirn::bounded_command::StandardStreams streams;
        streams.output = fd;
        streams.error_output = fd;
        auto pid =
            mirn::bounded_command::spawn_process(*executable, command, streams, environment_);
        if (fd >= 0) ::close(fd);
        if (!pid) return false;
        children_.push_back(*pid);
        return true;
    }

    // TERM to the program's group, a moment's grace, then KILL; always reaped.
    static void stop(pid_t pid) {
        ::kill(-pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    std::filesystem::path folder_;
    std::vector<std::string> environment_;
    std::vector<pid_t> children_;
    std::optional<pid_t> session_manager_;
    std::map<std::string, std::optional<std::string>> previous_;
    std::string error_;
    bool ready_ = false;
};

}  // namespace mirn::testing
