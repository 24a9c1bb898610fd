#include "collaboration/wifi_continuity.hpp"

#include <mutex>

#include "collaboration/certified_continuity.hpp"
#include "collaboration/simulated_continuity.hpp"
#include "os_actions/device_backend.hpp"

namespace mirn::collaboration::broker {

std::expected<WifiContinuityReply, std::string> wifi_continuity_command(
    const WifiContinuityRequest& request) {
    // One request at a time in this process: each reads its store, changes it and writes it back
    // (the lock beside a store keeps other processes out).
    static std::mutex serialised;
    std::lock_guard guard(serialised);
    if (mirn::os_actions::simulated_device()) return SimulatedContinuity().call(request);
    return certified::call(request);
}

}  // namespace mirn::collaboration::broker
