#pragma once

// For the implementation files of os_actions only: the battery on the simulated device document,
// used when MIRN_DEVICE_STATE names one (tests, benchmarks, the demo).

#include "os_actions/power/battery.hpp"

namespace mirn::os_actions::battery::simulated {

std::expected<BatteryInfo, Error> read_battery();
std::expected<std::vector<PowerDevice>, Error> power_devices();
std::expected<ChargeCapability, Error> charge_capability();
std::expected<ChargeCapability, Error> set_charge_limit_checked(std::uint32_t percent);
std::expected<std::vector<ChargeSample>, Error> charge_history();

}  // namespace mirn::os_actions::battery::simulated
