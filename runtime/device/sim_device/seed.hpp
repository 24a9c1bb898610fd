#pragma once

#include "sim_device/device_state.hpp"

namespace mirn::sim_device {

// The device a first start finds: a laptop with Wi-Fi, a wired port, Bluetooth, a printer with
// jobs, an audio graph, two displays, a battery, power profiles, firmware and the machine's own
// time zone and login accounts.
Json seed_document();

}  // namespace mirn::sim_device
