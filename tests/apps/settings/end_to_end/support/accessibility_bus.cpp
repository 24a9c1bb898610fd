/*
 * Gives one test a private accessibility bus. The constructor writes a bus configuration and a
 * service file for the accessibility registry into a fresh temporary folder. It then starts the
 * bus daemon with that configuration and reads the address the daemon prints. `program_env` passes
 * that address to the program under test. The destructor asks the bus for the registry's process
 * id, stops the registry, then drops the daemon and removes the folder.
 */
#include "support/accessibility_bus.hpp"

#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace settings::testing {
namespace {

void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

AccessibilityBus::AccessibilityBus() {
    static int counter = 0;
    // The process id plus a per-process counter keeps this folder apart from buses of other test
    // processes and from earlier buses in this one.
    dir_ = std::filesystem::temp_directory_path() /
           ("settings-a11y-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_ / "services");
    write_text(dir_ / "services" / "org.a11y.atspi.Registry.service",
               "[D-BUS Service]\nName=org.a11y.atspi.Registry\n"
               "Exec=/usr/libexec/at-spi2-registryd\n");
    write_text(dir_ / "bus.conf",
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <type>accessibility</type>\n"
               "  <listen>unix:path=" + (dir_ / "bus").string() + "</listen>\n"
               "  <servicedir>" + (dir_ / "services").string() + "</servicedir>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
               "  </policy>\n</busconfig>\n");
    int pipe_fds[2];
    // Without a pipe the constructor returns with address_ empty, which `address()` reports as a
    // bus that did not start.
    if (::pipe(pipe_fds) != 0) return;
    daemon_ = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + (dir_ / "bus.conf").string(),
                                 "--nofork", "--print-address=1"},
        // The registry it starts finds the bus it serves through the environment.
        std::vector<std::string>{"PATH=/usr/bin:/bin",
                                 "AT_SPI_BUS_ADDRESS=unix:path=" + (dir_ / "bus").string()},
        pipe_fds[1]);
    ::close(pipe_fds[1]);
    // The address is read one byte at a time up to the first newline, so address_ holds it without
    // the line end. End of file, a read error or a child that did not start stops the loop early.
    char c = 0;
    while (daemon_->started() && ::read(pipe_fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(pipe_fds[0]);
}

AccessibilityBus::~AccessibilityBus() {
    // The registry the bus started outlives the bus: it is stopped by its process id.
    if (!address_.empty()) {
        // Any sdbus::Error, such as no owner for the registry's name, is caught here so the
        // destructor never throws.
        try {
            auto bus = sdbus::createSessionBusConnectionWithAddress(address_);
            auto daemon = sdbus::createProxy(*bus, "org.freedesktop.DBus", "/org/freedesktop/DBus");
            std::uint32_t pid = 0;
            daemon->callMethod("GetConnectionUnixProcessID")
                .onInterface("org.freedesktop.DBus")
                .withArguments(std::string("org.a11y.atspi.Registry"))
                .storeResultsTo(pid);
            // kill with 0 would signal the whole process group, so only a positive id is
            // signalled.
            if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
        } catch (const sdbus::Error&) {
            // No registry was started.
        }
    }
    // The daemon is dropped only after the lookup above, which needs the bus still running.
    daemon_.reset();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> AccessibilityBus::program_env() const {
    return {"NO_AT_BRIDGE=0", "AT_SPI_BUS_ADDRESS=" + address_};
}

}  // namespace settings::testing
