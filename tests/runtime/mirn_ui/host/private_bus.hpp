#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace mirn::ui::host::testing {

// A session bus of the test's own: a dbus-daemon listening in a fresh temporary folder, stopped
// and removed with the object. `address` is empty when the daemon could not be started.
class PrivateBus {
  public:
    PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus();

    const std::string& address() const { return address_; }
    // Why the bus is missing, when it is.
    const std::string& error() const { return error_; }

  private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    std::string address_;
    std::string error_;
};

}  // namespace mirn::ui::host::testing
