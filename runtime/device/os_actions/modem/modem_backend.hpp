#pragma once

// For the implementation files of os_actions, their tests and benchmarks: the modem operations as a
// table of slots. The system backend and the simulated device each fill one table;
// modem_backend.cpp chooses one of them for the process, and every operation of
// modem.hpp calls through it.

#include "os_actions/device_backend.hpp"
#include "os_actions/modem/modem.hpp"

namespace mirn::os_actions::modem {

struct Backend {
    decltype(&modem::list_mobile_sims) list_mobile_sims = nullptr;
    decltype(&modem::unlock_mobile_sim_on) unlock_mobile_sim_on = nullptr;
};

// The table of the device this process changes, or of the one named.
const Backend& backend(Device device = Device::chosen);

}  // namespace mirn::os_actions::modem
