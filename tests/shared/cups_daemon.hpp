#pragma once

// A real CUPS server for tests: cupsd in the foreground with a configuration of the test's own
// (its own server root, spool, cache, state and logs in a scratch folder), listening only on a
// socket in that folder, with no authentication and file: devices allowed so that queues can
// print to /dev/null. While the object lives CUPS_SERVER names its socket, so libcups and the
// CUPS tools the test runs talk to it and never to the machine's own print system.
//
//   CupsDaemon cups;
//   ASSERT_TRUE(cups.running()) << cups.error();
//   ASSERT_TRUE(cups.add_queue("Office") && cups.make_default("Office")) << cups.error();

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bounded_command/child_process.hpp"
#include "bounded_command/run.hpp"

namespace mirn::testing {

// Whether a server listens on the local socket at `path`.
inline bool socket_accepts(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// While it lives, CUPS_SERVER names `socket`; then it names what it named before, if anything.
class CupsServerNamed {
  public:
    explicit CupsServerNamed(const std::string& socket) {
        if (const char* before = ::getenv("CUPS_SERVER")) previous_ = before;
        ::setenv("CUPS_SERVER", socket.c_str(), 1);
    }
    CupsServerNamed(const CupsServerNamed&) = delete;
    CupsServerNamed& operator=(const CupsServerNamed&) = delete;
    ~CupsServerNamed() {
        if (previous_) {
            ::setenv("CUPS_SERVER", previous_->c_str(), 1);
        } else {
            ::unsetenv("CUPS_SERVER");
        }
    }

  private:
    std::optional<std::string> previous_;
};

class CupsDaemon {
  public:
    // With `on_loopback`, the server also takes IPP on a free TCP port of 127.0.0.1, so that
    // its queues can stand in for printers on the network.
    explicit CupsDaemon(bool on_loopback = false) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirn-cups-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error_ = "no temporary folder";
            return;
        }
        folder_ = pattern;
        // cupsd hands the spool and cache to its own user, which must reach them.
        ::chmod(folder_.c_str(), 0755);
        for (const char* sub : {"root", "spool", "cache", "state", "tmp", "log"}) {
            std::filesystem::create_directories(folder_ / sub);
        }
        socket_ = (folder_ / "cups.sock").string();
        std::ofstream conf(folder_ / "cupsd.conf");
        if (on_loopback) {
            port_ = free_port();
            conf << "Listen 127.0.0.1:" << port_ << "\n";
        }
        conf << "Listen " << socket_ << "\n"
             << "DefaultAuthType None\n"
                "LogLevel warn\n"
                "WebInterface No\n"
                "Browsing No\n"
                "<Location />\n"
                "  Order allow,deny\n"
                "  Allow all\n"
                "</Location>\n"
                "<Policy default>\n"
                "  <Limit All>\n"
                "    Order deny,allow\n"
                "  </Limit>\n"
                "</Policy>\n";
        conf.close();
        std::ofstream files(folder_ / "cups-files.conf");
        files << "ServerRoot " << (folder_ / "root").string() << "\n"
              << "RequestRoot " << (folder_ / "spool").string() << "\n"
              << "CacheDir " << (folder_ / "cache").string() << "\n"
              << "StateDir " << (folder_ / "state").string() << "\n"
              << "TempDir " << (folder_ / "tmp").string() << "\n"
              << "ErrorLog " << (folder_ / "log" / "error_log").string() << "\n"
              << "AccessLog " << (folder_ / "log" / "access_log").string() << "\n"
              << "PageLog " << (folder_ / "log" / "page_log").string() << "\n"
              << "FileDevice Yes\n";
        files.close();
        named_.emplace(socket_);
        start();
    }

    CupsDaemon(const CupsDaemon&) = delete;
    CupsDaemon& operator=(const CupsDaemon&) = delete;

    ~CupsDaemon() {
        daemon_.reset();
        named_.reset();
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    bool running() const { return started_ && daemon_.has_value(); }
    // Why the server or the last tool failed.
    const std::string& error() const { return error_; }
    // The socket CUPS_SERVER names.
    const std::string& socket() const { return socket_; }
    // The TCP port on 127.0.0.1, when the server was asked to take one.
    int port() const { return port_; }

    // A TCP port of 127.0.0.1 nothing listens on now.
    static int free_port() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            port = ntohs(address.sin_port);
        }
        ::close(fd);
        return port;
    }

    // Stops the server; its socket stays named, so clients find nothing there.
    void stop() {
        daemon_.reset();
        std::error_code ignored;
        std::filesystem::remove(socket_, ignored);
    }

    // A queue printing to /dev/null, accepting jobs, at `location` when one is given.
    bool add_queue(const std::string& name, const std::string& location = {}) {
        std::vector<std::string> args = {"-p", name, "-v", "file:///dev/null", "-E"};
        if (!location.empty()) {
            args.push_back("-L");
            args.push_back(location);
        }
        return tool("/usr/sbin/lpadmin", args);
    }
    bool make_default(const std::string& name) { return tool("/usr/sbin/lpadmin", {"-d", name}); }
    // Starts the server again with `names` as its only queues, each printing to /dev/null: many
    // queues at once, which lpadmin would take a second each to add.
    bool restart_with_queues(const std::vector<std::string>& names) {
        stop();
        std::ofstream conf(folder_ / "root" / "printers.conf");
        for (const std::string& name : names) {
            conf << "<Printer " << name << ">\nDeviceURI file:///dev/null\nState Idle\n"
                 << "Accepting Yes\n</Printer>\n";
        }
        conf.close();
        start();
        return running();
    }
    bool pause(const std::string& name) { return tool("/usr/sbin/cupsdisable", {name}); }

    // Sends a small text file to `queue` under `title`, with lp's `options` ({"-H", "indefinite"}
    // holds it); answers the job's name ("Queue-1").
    std::optional<std::string> print(const std::string& queue, const std::string& title,
                                     const std::vector<std::string>& options = {}) {
        const auto file = folder_ / "page.txt";
        std::ofstream(file) << "A page of the tests.\n";
        std::vector<std::string> args = {"-d", queue, "-t", title};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(file.string());
        std::string said;
        if (!tool("/usr/bin/lp", args, &said)) {
            return std::nullopt;
        }
        // "request id is Queue-1 (1 file(s))"
        const std::string lead = "request id is ";
        const auto at = said.find(lead);
        if (at == std::string::npos) return std::nullopt;
        const auto from = at + lead.size();
        return said.substr(from, said.find(' ', from) - from);
    }

    // What lpstat answers to `args`, or none when it fails.
    std::optional<std::string> lpstat(const std::vector<std::string>& args) {
        std::string said;
        if (!tool("/usr/bin/lpstat", args, &said)) return std::nullopt;
        return said;
    }

  private:
    void start() {
        auto daemon = mirn::bounded_command::ChildProcess::start(
            {"/usr/sbin/cupsd",
             {"-f", "-c", (folder_ / "cupsd.conf").string(), "-s",
              (folder_ / "cups-files.conf").string()}},
            false);
        if (!daemon) {
            error_ = "cupsd could not be started: " + daemon.error().text();
            return;
        }
        daemon_.emplace(std::move(*daemon));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            if (socket_accepts(socket_)) {
                started_ = true;
                return;
            }
            if (daemon_->has_ended()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        error_ = "cupsd did not listen on " + socket_ + ": " + log();
    }

    std::string log() const {
        std::ifstream in(folder_ / "log" / "error_log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    bool tool(const std::string& program, const std::vector<std::string>& args,
              std::string* said = nullptr) {
        auto ran = mirn::bounded_command::run(program, args, 1 << 20, std::chrono::seconds(20));
        if (!ran) {
            error_ = program + ": " + ran.error().text();
            return false;
        }
        if (said != nullptr) *said = ran->standard_output;
        if (!ran->succeeded()) {
            error_ = program + ": " + ran->standard_error;
            return false;
        }
        return true;
    }

    std::filesystem::path folder_;
    std::string socket_;
    int port_ = 0;
    std::optional<mirn::bounded_command::ChildProcess> daemon_;
    std::optional<CupsServerNamed> named_;
    std::string error_;
    bool started_ = false;
};

}  // namespace mirn::testing
