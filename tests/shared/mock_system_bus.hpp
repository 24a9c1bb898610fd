#pragma once

// A system bus of the test's own, with mocks of the machine's services on it (python3-dbusmock:
// its templates, or a template file of the test's own). The bus lists no service folders, so
// nothing installed on the machine is ever started on it, and the machine's own system bus is
// never touched. While the object lives, DBUS_SYSTEM_BUS_ADDRESS points at it: set it before the
// test starts any thread that reads the environment.
//
//   MockSystemBus bus;
//   ASSERT_TRUE(bus.start_mock(MockSystemBus::kNetworkManager, "org.freedesktop.NetworkManager"))
//       << bus.error();
//   auto nm = bus.proxy("org.freedesktop.NetworkManager", "/org/freedesktop");
//   nm->callMethod("AddWiFiDevice").onInterface(MockSystemBus::kMock)...

#include <sdbus-c++/sdbus-c++.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bounded_command/child_process.hpp"
#include "shared/bus_config.hpp"

namespace mirn::testing {

class MockSystemBus {
  public:
    static constexpr const char* kMock = "org.freedesktop.DBus.Mock";
    // dbusmock's NetworkManager with what its template leaves out and this program uses.
    static inline const std::string kNetworkManager =
        std::string(MIRN_TEST_FIXTURES) + "/os_actions/networkmanager.py";

    MockSystemBus() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirn-system-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error_ = "no temporary folder";
            return;
        }
        folder_ = pattern;
        const auto config = folder_ / "system.conf";
        std::filesystem::create_directories(folder_ / "bus");
        BusConfig bus;
        bus.kind = BusConfig::Kind::system;
        bus.listen = "unix:dir=" + (folder_ / "bus").string();
        write_bus_config(config, bus);
        auto daemon = start(
            {"dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + config.string()}});
        if (!daemon) {
            error_ = "dbus-daemon could not be started";
            return;
        }
        daemon_.emplace(std::move(*daemon));
        address_ = read_line(daemon_->output().get());
        if (address_.empty()) {
            error_ = "dbus-daemon printed no address";
            return;
        }
        if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) previous_ = old;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    }

    MockSystemBus(const MockSystemBus&) = delete;
    MockSystemBus& operator=(const MockSystemBus&) = delete;

    ~MockSystemBus() {
        if (!address_.empty()) {
            if (previous_) {
                ::setenv("DBUS_SYSTEM_BUS_ADDRESS", previous_->c_str(), 1);
            } else {
                ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
            }
        }
        mocks_.clear();
        daemon_.reset();
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    const std::string& address() const { return address_; }
    const std::string& error() const { return error_; }

    // Starts dbusmock with `template_name` (one of its own, or a path to a template file) and
    // waits until it owns `bus_name`. `parameters` is the template's JSON parameter object.
    bool start_mock(const std::string& template_name, const std::string& bus_name,
                    const std::string& parameters = {}) {
        // Its log of calls goes to a file: written to the pipe nobody reads, it filled the pipe
        // after a few hundred calls and the mock stopped answering.
        std::vector<std::string> args = {"-m", "dbusmock", "--system", "--template", template_name,
                                         "--logfile", (folder_ / (bus_name + ".log")).string()};
        if (!parameters.empty()) {
            args.push_back("--parameters");
            args.push_back(parameters);
        }
        return start_service({"/usr/bin/python3", args}, bus_name);
    }

    // Starts a service program of the test's own (it finds the bus in DBUS_SYSTEM_BUS_ADDRESS)
    // and waits until it owns `bus_name`.
    bool start_service(const mirn::bounded_command::Command& command,
                       const std::string& bus_name) {
        if (address_.empty()) return false;
        auto mock = start(command);
        if (!mock) {
            error_ = command.program + " could not be started";
            return false;
        }
        mocks_.push_back({bus_name, std::move(*mock)});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            if (has_owner(bus_name)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        error_ = "the mock of " + bus_name + " did not appear on the bus";
        return false;
    }

    // Ends the mock started for `bus_name` at once, as a service that stops or crashes, and
    // waits until the name has no owner.
    bool stop_mock(const std::string& bus_name) {
        for (auto mock = mocks_.begin(); mock != mocks_.end(); ++mock) {
            if (mock->bus_name != bus_name) continue;
            mock->process.kill_group();
            (void)mock->process.reap();
            mocks_.erase(mock);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < deadline) {
                if (!has_owner(bus_name)) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return false;
        }
        return false;
    }

    // A proxy of an object on the bus, with a connection of its own.
    struct Remote {
        std::unique_ptr<sdbus::IConnection> connection;
        std::unique_ptr<sdbus::IProxy> object;
        sdbus::IProxy* operator->() const { return object.get(); }
    };
    Remote proxy(const std::string& bus_name, const std::string& path) const {
        Remote remote{sdbus::createSystemBusConnection(), nullptr};
        remote.object = sdbus::createProxy(*remote.connection, bus_name, path);
        return remote;
    }

    // Calls `method` of dbusmock's own interface on the mock object at `path` (AddMethod,
    // AddProperties, a template's helpers); answers the text or object path it returns, if any.
    template <class... Args>
    std::string mock_call(const std::string& bus_name, const std::string& path,
                          const std::string& method, const Args&... args) const {
        auto object = proxy(bus_name, path);
        auto call = object->createMethodCall(kMock, method);
        (call << ... << args);
        auto reply = object->callMethod(call);
        std::string result;
        if (!reply.isEmpty()) reply >> result;
        return result;
    }

    // A property of an object on the bus, as a client reads it.
    template <class T>
    T property(const std::string& bus_name, const std::string& path, const std::string& interface,
               const std::string& name) const {
        const sdbus::Variant value = proxy(bus_name, path)->getProperty(name).onInterface(interface);
        return value.get<T>();
    }

    // The argument lists of every call of `method` the mock object at `path` took.
    std::vector<std::vector<sdbus::Variant>> calls(const std::string& bus_name,
                                                   const std::string& path,
                                                   const std::string& method) const {
        std::vector<sdbus::Struct<std::uint64_t, std::vector<sdbus::Variant>>> raw;
        proxy(bus_name, path)
            ->callMethod("GetMethodCalls")
            .onInterface(kMock)
            .withArguments(method)
            .storeResultsTo(raw);
        std::vector<std::vector<sdbus::Variant>> out;
        for (auto& call : raw) out.push_back(std::get<1>(call));
        return out;
    }

  private:
    std::optional<mirn::bounded_command::ChildProcess> start(
        const mirn::bounded_command::Command& command) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
        if (!address_.empty()) environment.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + address_);
        auto child = mirn::bounded_command::ChildProcess::start(command, false, environment);
        if (!child) return std::nullopt;
        return std::move(*child);
    }

    static std::string read_line(int fd) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            char c = 0;
            const ssize_t n = ::read(fd, &c, 1);
            if (n == 1) {
                if (c == '\n') return line;
                line.push_back(c);
            } else if (n == 0) {
                return {};
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return {};
    }

    bool has_owner(const std::string& bus_name) const {
        try {
            auto bus = proxy("org.freedesktop.DBus", "/org/freedesktop/DBus");
            bool owned = false;
            bus->callMethod("NameHasOwner")
                .onInterface("org.freedesktop.DBus")
                .withArguments(bus_name)
                .storeResultsTo(owned);
            return owned;
        } catch (const sdbus::Error&) {
            return false;
        }
    }

    std::filesystem::path folder_;
    std::optional<mirn::bounded_command::ChildProcess> daemon_;
    struct Mock {
        std::string bus_name;
        mirn::bounded_command::ChildProcess process;
    };
    std::list<Mock> mocks_;
    std::string address_;
    std::string error_;
    std::optional<std::string> previous_;
};

}  // namespace mirn::testing
