/*
 * Runs the settings program under test on a private dbus-daemon with a scratch HOME, and drives it
 * over D-Bus. The RunningApp constructor makes the folders, the fake programs and the bus, then
 * connects a proxy. start or launch spawns the program through Child, with an environment that
 * points every path and service at that scratch home, and the call methods reach the program
 * through the proxy. Child owns one process and signals and reaps it when dropped. The
 * destructor's order ends the program before its bus, and both before the scratch folder is
 * removed.
 */
#include "support/running_app.hpp"

#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>

#include "bounded_command/spawn.hpp"
#include "shared/bus_config.hpp"

namespace settings::testing {
namespace {

// The program is found under the build tree named by a compile definition, and start launches this
// path with no arguments.
const std::filesystem::path kProgram =
    std::filesystem::path(MIRN_BINARY_DIR) / "apps" / "settings" / "mirn-settings";
constexpr const char* kBusName = "io.mirn.settings";
constexpr const char* kObject = "/io/mirn/settings";
// wait_ready looks for this text anywhere in the snapshot answer, not in a parsed field.
constexpr const char* kReady = "\"ready\":true";
// The folder under HOME holding the fake scripts, their answer files and the call log; start puts
// it first on PATH.
constexpr const char* kFakes = "fakes";
constexpr const char* kCallLog = "calls.log";

// A fake of a machine-changing program: it logs its call and answers what the test left beside
// it, else exits with `default_status`.
std::string fake_script(int default_status) {
    return "#!/bin/sh\n"
           "dir=${0%/*}; name=${0##*/}\n"
           "echo \"$name $*\" >> \"$dir/calls.log\"\n"
           "[ -f \"$dir/$name.out\" ] && /bin/cat \"$dir/$name.out\"\n"
           "[ -f \"$dir/$name.err\" ] && /bin/cat \"$dir/$name.err\" >&2\n"
           "[ -f \"$dir/$name.status\" ] && exit \"$(/bin/cat \"$dir/$name.status\")\"\n"
           "exit " +
           std::to_string(default_status) + "\n";
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    // Truncating makes each write replace the file's earlier text rather than add to it; binary
    // mode keeps the text byte for byte.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             int stdout_fd) {
    // An empty argument vector spawns nothing and leaves pid_ at -1, so started() is false and the
    // destructor does nothing.
    if (argv.empty()) return;
    const mirn::bounded_command::Command command{argv.front(), {argv.begin() + 1, argv.end()}};
    // Only standard output can be redirected; a negative descriptor means the child shares the
    // test's own, as it always does for standard input and error.
    const mirn::bounded_command::StandardStreams streams{
        mirn::bounded_command::kInherited,
        stdout_fd >= 0 ? stdout_fd : mirn::bounded_command::kInherited,
        mirn::bounded_command::kInherited};
    auto pid = mirn::bounded_command::spawn_process(argv.front(), command, streams, env);
    // A failed spawn leaves -1, which every member treats as no process.
    pid_ = pid ? *pid : -1;
}

Child::~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // The wait blocks, so the destructor returns only once the process has ended.
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

std::optional<int> Child::end(int signal, std::chrono::milliseconds limit) {
    if (pid_ <= 0) return std::nullopt;
    ::kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Polls every 5 ms with WNOHANG; on success pid_ becomes -1 so the destructor sends
        // nothing more, while on timeout the process stays owned and is signalled again when
        // dropped.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

bool Child::running() const {
    int status = 0;
    // With WNOHANG, waitpid returns 0 only while the child has not changed state; a pid_ of -1
    // counts as not running.
    return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
}

RunningApp::RunningApp() {
    static int counter = 0;
    // The process id plus a per-process counter keeps folders apart across parallel test processes
    // and across apps in one process, e.g. settings-e2e-4242-0 then settings-e2e-4242-1.
    home_ = std::filesystem::temp_directory_path() /
            ("settings-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(home_ / "config");
    std::filesystem::create_directories(home_ / "state");
    make_fakes();

    // The bus activates only what a test puts in its service folder, never the machine's services.
    std::filesystem::create_directories(service_dir());
    std::filesystem::create_directories(home_ / "bus");
    mirn::testing::BusConfig config;
    // unix:dir makes the daemon create its socket under home/bus.
    config.listen = "unix:dir=" + (home_ / "bus").string();
    config.service_dirs = {service_dir()};
    const std::filesystem::path config_path = home_ / "bus" / "session.conf";
    // Each early return leaves proxy_ null, which start checks before spawning the program.
    if (!mirn::testing::write_bus_config(config_path, config)) {
        error_ = "the bus configuration could not be written";
        return;
    }
    // The daemon prints its address on the pipe.
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        error_ = "cannot make a pipe";
        return;
    }
    // The daemon's standard output is the pipe's write end, and --print-address=1 writes its
    // address there followed by a newline.
    bus_ = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + config_path.string(),
                                 "--nofork", "--print-address=1"},
        std::vector<std::string>{"PATH=/usr/bin:/bin"}, pipe_fds[1]);
    ::close(pipe_fds[1]);
    // The parent's write end is closed first so that read sees end of file if the daemon exits
    // without printing; reading one byte at a time stops at the newline, leaving the bare address.
    char c = 0;
    while (bus_->started() && ::read(pipe_fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(pipe_fds[0]);
    if (address_.empty()) {
        error_ = "the private bus did not start";
        return;
    }
    // The proxy is made before the program owns the name, so calls through it fail with
    // sdbus::Error until the program serves the bus.
    connection_ = sdbus::createSessionBusConnectionWithAddress(address_);
    proxy_ = sdbus::createProxy(*connection_, kBusName, kObject);
}

RunningApp::~RunningApp() {
    // The proxy goes before the connection it uses, and the program before the bus it is on;
    // remove_all takes an error_code so a folder that cannot be removed does not throw from the
    // destructor.
    proxy_.reset();
    connection_.reset();
    app_.reset();
    bus_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
}

bool RunningApp::launch(std::chrono::milliseconds limit,
                        const std::vector<std::string>& extra_env) {
    // wait_ready runs only when start succeeded.
    return start(std::nullopt, extra_env) && wait_ready(limit);
}

bool RunningApp::start(const std::optional<std::string>& display,
                       const std::vector<std::string>& extra_env) {
    // No proxy means the constructor failed and error_ already says why.
    if (!proxy_) return false;
    // The fakes folder comes first on PATH, so a fake shadows a program of the same name in
    // /usr/bin or /bin.
    std::vector<std::string> env{
        "PATH=" + (home_ / kFakes).string() + ":/usr/bin:/bin", "HOME=" + home_.string(),
        "XDG_CONFIG_HOME=" + (home_ / "config").string(),
        "XDG_STATE_HOME=" + (home_ / "state").string(),
        "XDG_DATA_HOME=" + (home_ / "data").string(),
        "MIRN_DEVICE_STATE=" + (home_ / "state" / "device.json").string(),
        "DBUS_SESSION_BUS_ADDRESS=" + address_,
        // The machine's system services are never reached: a test that
        // wants them starts mocks on a system bus of its own.
        "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/mirn-tests-system-bus",
        // Nor the machine's print system: a test that wants CUPS starts a cupsd of its own.
        "CUPS_SERVER=/nonexistent/mirn-tests-cups.sock",
        // Nor the machine's radio kill switches: a test that wants them fakes a kernel's own.
        "MIRN_RFKILL_CLASS=/nonexistent/mirn-tests-rfkill",
        "MIRN_RFKILL_DEVICE=/nonexistent/mirn-tests-rfkill",
        // The screen reader bridge stays off unless a test asks for it:
        // looking for the accessibility bus would start its service.
        "NO_AT_BRIDGE=1"};
    if (display) {
        env.push_back("SDL_VIDEODRIVER=x11");
        env.push_back("DISPLAY=" + *display);
    } else {
        // Without a display SDL draws to an offscreen target.
        env.emplace_back("SDL_VIDEODRIVER=offscreen");
    }
    // An extra entry replaces the default of the same name, so that a test can set PATH.
    for (const std::string& entry : extra_env) {
        // The name keeps its '=', so an entry PATH=/x removes the default PATH=... but not a
        // default named PATHS; the extra entries are then appended after the defaults that remain.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env, [&](const std::string& base) { return base.starts_with(name); });
    }
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    // A program built with the sanitizers reports as the test run asks (to a log of its own, say).
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        // Only the variables set in the test's own environment are passed on, after the extra
        // entries.
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    app_ = std::make_unique<Child>(std::vector<std::string>{kProgram.string()}, env);
    if (!app_->started()) {
        error_ = "the program did not start";
        return false;
    }
    return true;
}

bool RunningApp::wait_ready(std::chrono::milliseconds limit) {
    if (!app_) return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // snapshot is none until the program answers on the bus, so both a program not yet serving
        // and one not yet ready keep the loop going, polling every millisecond.
        if (auto text = snapshot(); text && text->find(kReady) != std::string::npos) return true;
        // A program that has ended fails at once rather than after the full limit.
        if (!app_->running()) {
            error_ = "the program ended before it served the bus";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    error_ = "the program never answered on the bus";
    return false;
}

// Dropping the Child sends SIGTERM and waits for the program to end.
void RunningApp::stop() { app_.reset(); }

std::optional<int> RunningApp::end(int signal, std::chrono::milliseconds limit) {
    if (!app_) return std::nullopt;
    auto status = app_->end(signal, limit);
    // The Child is kept on timeout, so pid() still reports the process and dropping it later
    // signals it again.
    if (status) app_.reset();
    return status;
}

void RunningApp::make_fakes() {
    const std::filesystem::path folder = home_ / kFakes;
    std::filesystem::create_directories(folder);
    for (const char* program :
         {"bootc", "systemctl", "journalctl", "reboot", "shutdown", "poweroff", "fwupdmgr"}) {
        const std::filesystem::path path = folder / program;
        write_file(path, fake_script(std::string_view(program) == "bootc" ? 1 : 0));
        // owner_all makes each script readable, writable and executable by its owner only.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
}

void RunningApp::answer_fake(const std::string& program, const std::string& standard_output,
                             int exit_status, const std::string& standard_error) {
    const std::filesystem::path folder = home_ / kFakes;
    // All three files are rewritten each time, so an empty standard error or output replaces an
    // earlier answer; the status file holds the bare number that the script passes to exit.
    write_file(folder / (program + ".out"), standard_output);
    write_file(folder / (program + ".err"), standard_error);
    write_file(folder / (program + ".status"), std::to_string(exit_status));
}

void RunningApp::add_fake(const std::string& program) {
    const std::filesystem::path path = home_ / kFakes / program;
    // Answer files already present for this name still apply, since the script finds them by its
    // own name.
    write_file(path, fake_script(0));
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

void RunningApp::remove_fake(const std::string& program) {
    // Only the script goes; its answer files and logged calls stay.
    std::filesystem::remove(home_ / kFakes / program);
}

std::filesystem::path RunningApp::fakes_folder() const { return home_ / kFakes; }

std::vector<std::string> RunningApp::fake_calls() const {
    std::vector<std::string> calls;
    std::ifstream in(home_ / kFakes / kCallLog);
    // With no call log yet the stream fails to open and the list is empty.
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
}

std::optional<std::string> RunningApp::snapshot() {
    try {
        std::string answer;
        // Only sdbus::Error is turned into none; call, activate and dispatch let it reach the
        // test.
        proxy_->callMethod("Snapshot").onInterface(kInterface).storeResultsTo(answer);
        return answer;
    } catch (const sdbus::Error&) {
        return std::nullopt;
    }
}

std::string RunningApp::call(const char* method, const std::string& argument) {
    std::string answer;
    proxy_->callMethod(method)
        .onInterface(kInterface)
        .withArguments(argument)
        .storeResultsTo(answer);
    return answer;
}

std::string RunningApp::activate(const std::string& id, const std::string& action,
                                 const std::string& value) {
    std::string answer;
    proxy_->callMethod("Activate")
        .onInterface(kInterface)
        .withArguments(id, action, value)
        .storeResultsTo(answer);
    return answer;
}

std::string RunningApp::dispatch(const std::string& action, const std::string& payload) {
    std::string answer;
    proxy_->callMethod("Dispatch")
        .onInterface(kInterface)
        .withArguments(action, payload)
        .storeResultsTo(answer);
    return answer;
}

}  // namespace settings::testing
