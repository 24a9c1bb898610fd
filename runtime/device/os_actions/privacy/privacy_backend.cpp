#include "os_actions/device_backend.hpp"
#include "os_actions/privacy/privacy.hpp"
#include "os_actions/privacy/privacy_simulated.hpp"
#include "os_actions/privacy/privacy_system.hpp"

namespace mirn::os_actions::privacy {

PrivacyStatus get_privacy_status() {
    if (simulated_device()) return simulated::get_privacy_status();
    return system::get_privacy_status();
}

}  // namespace mirn::os_actions::privacy
