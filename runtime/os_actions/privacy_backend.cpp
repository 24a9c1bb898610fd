/*
 * Routes the privacy status request to the simulated or the system implementation, as
 * simulated_device decides on each call.
 */
#include "os_actions/device_backend.hpp"
#include "os_actions/privacy.hpp"
#include "os_actions/privacy_simulated.hpp"
#include "os_actions/privacy_system.hpp"

namespace os_actions::privacy {

PrivacyStatus get_privacy_status() {
    if (simulated_device()) return simulated::get_privacy_status();
    return system::get_privacy_status();
}

}  // namespace os_actions::privacy
