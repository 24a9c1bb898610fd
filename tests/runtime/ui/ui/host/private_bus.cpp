/*
 * Sets up a throwaway D-Bus daemon for a test. It creates a temporary folder, writes a
 * configuration into it that listens on a socket inside the folder and takes services only from
 * its own "services" directory, then starts `dbus-daemon` as a `ChildProcess`. The address comes
 * from the first line the daemon prints. Any failed step records a message in `error_`, leaves
 * `address_` empty and stops there. Destruction stops the daemon before the folder is removed.
 */
#include "private_bus.hpp"

#include <stdlib.h>

#include <chrono>
#include <system_error>
#include <vector>

#include "shared/bus_config.hpp"

namespace mirn::ui::host::testing {
namespace {

// This bounds how long the constructor waits for the daemon to print its address.
constexpr std::chrono::seconds kStartLimit{10};

}  // namespace

PrivateBus::PrivateBus(Users users) {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirn-bus-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "no temporary folder";
        return;
    }
    // `folder_` is set only once `mkdtemp` succeeds, so the destructor never removes a folder this
    // object did not create.
    folder_ = pattern;

    // A configuration of the test's own, even for a bus like any session bus: the machine's
    // would let it activate every service installed there.
    std::filesystem::create_directories(folder_ / "services");
    mirn::testing::BusConfig config;
    config.users = users == Users::Any ? mirn::testing::BusConfig::Users::any
                                       : mirn::testing::BusConfig::Users::own;
    config.listen = "unix:dir=" + folder_.string();
    config.service_dirs = {folder_ / "services"};
    const std::filesystem::path config_path = folder_ / "bus.conf";
    if (!mirn::testing::write_bus_config(config_path, config)) {
        error_ = "the bus configuration could not be written";
        return;
    }
    // With any user allowed, group and other users get search permission on the folder, so they
    // can reach the socket created inside it.
    if (users == Users::Any) {
        std::error_code ignored;
        std::filesystem::permissions(
            folder_, std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
            std::filesystem::perm_options::add, ignored);
    }
    std::vector<std::string> args = {"dbus-daemon", "--nofork", "--print-address",
                                     "--config-file=" + config_path.string()};
    daemon_ = std::make_unique<ChildProcess>(std::move(args), ChildProcess::Options{});
    if (!daemon_->started()) {
        error_ = "dbus-daemon could not be started";
        return;
    }
    // The daemon prints its address, then a newline, once it listens.
    std::string printed = daemon_->read(kStartLimit, '\n');
    // Only the text before the first newline is kept; if the time limit passes or the output
    // closes before a newline arrives, no address is set.
    if (auto end = printed.find('\n'); end != std::string::npos) {
        address_ = printed.substr(0, end);
    } else {
        error_ = "dbus-daemon printed no address";
    }
}

PrivateBus::~PrivateBus() {
    // The daemon is stopped and reaped before its folder is deleted, so its socket and
    // configuration are not taken away while it is still running.
    daemon_.reset();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

}  // namespace mirn::ui::host::testing
