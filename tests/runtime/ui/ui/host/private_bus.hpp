#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "child_process.hpp"

namespace mirn::ui::host::testing {

// A session bus of the test's own: a dbus-daemon listening in a fresh temporary folder, stopped
// and removed with the object. `address` is empty when the daemon could not be started. It
// activates only the services a test puts in `service_dir`, never the machine's.
class PrivateBus {
  public:
    enum class Users : bool {
        Own,  // like any session bus: only the user who runs it may connect
        Any,  // every local user may connect and call, so that a program can refuse them itself
    };

    explicit PrivateBus(Users users = Users::Own);
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus();

    const std::string& address() const { return address_; }
    // Why the bus is missing, when it is.
    const std::string& error() const { return error_; }
    // Where a test puts the ".service" files of the services this bus may start.
    std::filesystem::path service_dir() const { return folder_ / "services"; }

  private:
    std::filesystem::path folder_;
    std::unique_ptr<ChildProcess> daemon_;
    std::string address_;
    std::string error_;
};

}  // namespace mirn::ui::host::testing
