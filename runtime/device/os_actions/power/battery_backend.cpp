#include "os_actions/power/battery_backend.hpp"

#include "os_actions/device_backend.hpp"
#include "os_actions/power/battery_simulated.hpp"
#include "os_actions/power/battery_upower.hpp"

// Every battery operation goes to the backend chosen for the process: UPower on the system bus,
// or the simulated device when one was asked for.
namespace mirn::os_actions::battery {

const Backend& backend(Device device) {
    return backend_of<Backend>(device, {simulated::fill}, {system::fill});
}

std::expected<BatteryInfo, Error> read_battery() { return backend().read_battery(); }

std::expected<std::vector<PowerDevice>, Error> power_devices() { return backend().power_devices(); }

std::expected<ChargeCapability, Error> charge_capability() { return backend().charge_capability(); }

std::expected<ChargeCapability, Error> set_charge_limit_checked(std::uint32_t percent) {
    return backend().set_charge_limit_checked(percent);
}

std::expected<std::vector<ChargeSample>, Error> charge_history() {
    return backend().charge_history();
}

std::expected<PowerSupplyReading, Error> read_power_supply() {
    return backend().read_power_supply();
}

}  // namespace mirn::os_actions::battery
