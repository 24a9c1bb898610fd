/*
 * Starts a dbus-daemon on a fresh temporary folder for a test and records its address, or the
 * error from the first step that fails. With Users::Any it writes a config whose policy lets any
 * user connect and own names, and loosens the folder so others can reach the socket. Otherwise it
 * uses the session config with the folder as the address. The destructor releases the daemon
 * before removing the folder.
 */
#include "private_bus.hpp"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <system_error>
#include <vector>

namespace mirn::ui::host::testing {
namespace {

// Bounds the wait for the printed address, so a daemon that never prints cannot hang the test.
constexpr std::chrono::seconds kStartLimit{10};

// A session bus whose policy lets every user connect, call and own names.
constexpr const char* kAnyUserConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <auth>EXTERNAL</auth>
  <listen>unix:dir=@FOLDER@</listen>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

PrivateBus::PrivateBus(Users users) {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirn-bus-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside the string's own buffer. On failure folder_ stays empty,
    // so the destructor removes nothing.
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "no temporary folder";
        return;
    }
    folder_ = pattern;

    std::vector<std::string> args = {"dbus-daemon", "--nofork", "--print-address"};
    if (users == Users::Any) {
        std::filesystem::path config = folder_ / "bus.conf";
        std::string text = kAnyUserConfig;
        // 8 is the length of @FOLDER@, the placeholder in the listen address.
        text.replace(text.find("@FOLDER@"), 8, folder_.string());
        std::ofstream(config) << text;
        std::error_code ignored;
        // Adds search permission for group and others without replacing existing bits, so other
        // users can pass through to the socket without listing the folder. A failure here is
        // ignored.
        std::filesystem::permissions(
            folder_, std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
            std::filesystem::perm_options::add, ignored);
        args.push_back("--config-file=" + config.string());
    } else {
        args.push_back("--session");
        args.push_back("--address=unix:dir=" + folder_.string());
    }
    daemon_ = std::make_unique<ChildProcess>(std::move(args), ChildProcess::Options{});
    if (!daemon_->started()) {
        error_ = "dbus-daemon could not be started";
        return;
    }
    // The daemon prints its address, then a newline, once it listens.
    std::string printed = daemon_->read(kStartLimit, '\n');
    // If no newline arrives within the limit, the address counts as missing.
    if (auto end = printed.find('\n'); end != std::string::npos) {
        address_ = printed.substr(0, end);
    } else {
        error_ = "dbus-daemon printed no address";
    }
}

PrivateBus::~PrivateBus() {
    // The daemon object is released before the folder it listens in is removed.
    daemon_.reset();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

}  // namespace mirn::ui::host::testing
