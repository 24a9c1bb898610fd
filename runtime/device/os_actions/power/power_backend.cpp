#include "os_actions/device_backend.hpp"
#include "os_actions/power/power_profiles_service.hpp"
#include "os_actions/power/power_simulated.hpp"

// Every power-profile operation goes to the backend chosen for the process: the power-profiles
// service on the system bus, or the simulated device when one was asked for.
namespace mirn::os_actions::power {

std::expected<PowerProfile, Error> get_power_profile() {
    if (simulated_device()) return simulated::get_power_profile();
    return system::get_power_profile();
}

std::expected<std::vector<PowerProfile>, Error> available_power_profiles() {
    if (simulated_device()) return simulated::available_power_profiles();
    return system::available_power_profiles();
}

std::expected<void, Error> set_power_profile(PowerProfile profile) {
    if (simulated_device()) return simulated::set_power_profile(profile);
    return system::set_power_profile(profile);
}

std::expected<ProfileConditions, Error> profile_conditions() {
    if (simulated_device()) return simulated::profile_conditions();
    return system::profile_conditions();
}

}  // namespace mirn::os_actions::power
