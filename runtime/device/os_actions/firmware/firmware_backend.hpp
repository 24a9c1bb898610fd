#pragma once

// For the implementation files of os_actions, their tests and benchmarks: the firmware operations
// as a table of slots. The system backend and the simulated device each fill one table;
// firmware_backend.cpp chooses one of them for the process, and every operation of
// firmware.hpp calls through it.

#include "os_actions/device_backend.hpp"
#include "os_actions/firmware/firmware.hpp"

namespace mirn::os_actions::firmware {

struct Backend {
    decltype(&firmware::refresh_firmware_metadata) refresh_firmware_metadata = nullptr;
    decltype(&firmware::get_firmware_updates) get_firmware_updates = nullptr;
    decltype(&firmware::get_firmware_history) get_firmware_history = nullptr;
    decltype(&firmware::start_firmware_install) start_firmware_install = nullptr;
};

// The table of the device this process changes, or of the one named.
const Backend& backend(Device device = Device::chosen);

}  // namespace mirn::os_actions::firmware
