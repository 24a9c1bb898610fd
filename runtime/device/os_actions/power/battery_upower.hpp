#pragma once

// For the implementation files of os_actions only: the battery on the machine, through UPower on
// the system bus; the charge cap through UPower's charge thresholds where it offers them, else
// through the battery's own threshold files (charge_sysfs.hpp).

#include "os_actions/power/battery.hpp"

namespace mirn::os_actions::battery::system {

std::expected<BatteryInfo, Error> read_battery();
std::expected<std::vector<PowerDevice>, Error> power_devices();
std::expected<ChargeCapability, Error> charge_capability();
std::expected<ChargeCapability, Error> set_charge_limit_checked(std::uint32_t percent);
std::expected<std::vector<ChargeSample>, Error> charge_history();

}  // namespace mirn::os_actions::battery::system
