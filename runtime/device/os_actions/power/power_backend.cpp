#include "os_actions/power/power_backend.hpp"

#include "os_actions/device_backend.hpp"
#include "os_actions/power/power_profiles_service.hpp"
#include "os_actions/power/power_simulated.hpp"

// Every power-profile operation goes to the backend chosen for the process: the power-profiles
// service on the system bus, or the simulated device when one was asked for.
namespace mirn::os_actions::power {

const Backend& backend(Device device) {
    return backend_of<Backend>(device, {simulated::fill}, {system::fill});
}

std::expected<PowerProfile, Error> get_power_profile() { return backend().get_power_profile(); }

std::expected<std::vector<PowerProfile>, Error> available_power_profiles() {
    return backend().available_power_profiles();
}

std::expected<void, Error> set_power_profile(PowerProfile profile) {
    return backend().set_power_profile(profile);
}

std::expected<ProfileConditions, Error> profile_conditions() {
    return backend().profile_conditions();
}

}  // namespace mirn::os_actions::power
