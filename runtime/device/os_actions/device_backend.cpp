/*
 * Decides once per process whether operations reach the simulated device document, and gives its
 * file while it is in use.
 */
#include "os_actions/device_backend.hpp"

#include <mutex>

#include "sim_device/state_path.hpp"

namespace mirn::os_actions {
namespace {

bool choose_simulated() {
    static std::once_flag once;
    static bool simulated = false;
    // call_once fixes the first answer for the rest of the process, even when threads race to make
    // the first call.
    std::call_once(once, [] { simulated = mirn::sim_device::explicit_state_path().has_value(); });
    return simulated;
}

}  // namespace

bool simulated_device() { return choose_simulated(); }

std::optional<std::string> simulated_device_path() {
    if (!simulated_device()) return std::nullopt;
    return mirn::sim_device::state_path().string();
}

}  // namespace mirn::os_actions
