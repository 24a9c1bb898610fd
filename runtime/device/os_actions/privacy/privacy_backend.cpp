/*
 * Picks the privacy backend table for a device from the simulated and system fill functions, and
 * sends get_privacy_status through the chosen table.
 */
#include "os_actions/privacy/privacy_backend.hpp"

#include "os_actions/device_backend.hpp"
#include "os_actions/privacy/privacy_simulated.hpp"
#include "os_actions/privacy/privacy_system.hpp"

namespace mirn::os_actions::privacy {

const Backend& backend(Device device) {
    return backend_of<Backend>(device, {simulated::fill}, {system::fill});
}

PrivacyStatus get_privacy_status() { return backend().get_privacy_status(); }

}  // namespace mirn::os_actions::privacy
