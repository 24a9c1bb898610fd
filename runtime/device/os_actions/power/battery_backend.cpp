#include "os_actions/device_backend.hpp"
#include "os_actions/power/battery_simulated.hpp"
#include "os_actions/power/battery_upower.hpp"

// Every battery operation goes to the backend chosen for the process: UPower on the system bus,
// or the simulated device when one was asked for.
namespace mirn::os_actions::battery {

std::expected<BatteryInfo, Error> read_battery() {
    if (simulated_device()) return simulated::read_battery();
    return system::read_battery();
}

std::expected<std::vector<PowerDevice>, Error> power_devices() {
    if (simulated_device()) return simulated::power_devices();
    return system::power_devices();
}

std::expected<ChargeCapability, Error> charge_capability() {
    if (simulated_device()) return simulated::charge_capability();
    return system::charge_capability();
}

std::expected<ChargeCapability, Error> set_charge_limit_checked(std::uint32_t percent) {
    if (simulated_device()) return simulated::set_charge_limit_checked(percent);
    return system::set_charge_limit_checked(percent);
}

std::expected<std::vector<ChargeSample>, Error> charge_history() {
    if (simulated_device()) return simulated::charge_history();
    return system::charge_history();
}

}  // namespace mirn::os_actions::battery
