#pragma once

// For the implementation files of os_actions, their tests and benchmarks: the privacy status as a
// table of slots. The system backend and the simulated device each fill one table;
// privacy_backend.cpp chooses one of them for the process, and every operation of
// privacy.hpp calls through it.

#include "os_actions/device_backend.hpp"
#include "os_actions/privacy/privacy.hpp"

namespace mirn::os_actions::privacy {

struct Backend {
    decltype(&privacy::get_privacy_status) get_privacy_status = nullptr;
};

// The table of the device this process changes, or of the one named.
const Backend& backend(Device device = Device::chosen);

}  // namespace mirn::os_actions::privacy
