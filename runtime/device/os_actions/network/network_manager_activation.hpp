#pragma once

// For the implementation files of os_actions only: one activation followed until NetworkManager
// says it is up or has failed, and why it failed. Association, the handshake and the address
// lease often take longer on real Wi-Fi than one call may wait, so a join is not answered until
// the service has decided; the reasons come from the state changes the service announces (a
// device that failed moves on to "disconnected" at once, and its reason with it), heard from
// before the activation is asked for.

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "os_actions/error.hpp"
#include "os_actions/system_bus.hpp"

namespace mirn::os_actions::network::nm {

// The longest a join waits for the service's verdict; one still under way then is stopped, so
// that a join answered failed never comes up later.
inline constexpr std::chrono::seconds kActivationLimit{90};

// How an activation ended, with the reasons the service gave (0 when it gave none).
struct ActivationEnd {
    bool activated = false;
    bool timed_out = false;
    // NetworkManager's device state reason of the failure (NMDeviceStateReason).
    std::uint32_t device_reason = 0;
    // Its active connection state reason (NMActiveConnectionStateReason).
    std::uint32_t connection_reason = 0;
};

class ActivationWatch {
  public:
    // Hears the state changes of `device` ("/" for none) and of every active connection on the
    // call's own connection from now on; made before the activation is asked for.
    ActivationWatch(system_bus::ServiceCall& call, const std::string& device);

    // Waits until the active connection `active` is activated, fails, or kActivationLimit passes
    // (it is then deactivated). The call's conversation limit is lifted: each call keeps its own.
    ActivationEnd follow(const std::string& active);

  private:
    struct Heard;
    system_bus::ServiceCall& call_;
    std::shared_ptr<Heard> heard_;
    sdbus::Slot device_slot_;
    sdbus::Slot active_slot_;
};

// Whether the service failed it for want of the right password: it asked for secrets and none
// that worked were given.
bool failed_for_secrets(const ActivationEnd& end);

// The person's words for why the activation of `name` failed, naming the service's reason.
std::string activation_failure(const std::string& name, const ActivationEnd& end);

}  // namespace mirn::os_actions::network::nm
