#pragma once

// For the implementation files of os_actions, their tests and benchmarks: the printing operations
// as a table of slots. The system backend and the simulated device each fill one table;
// printing_backend.cpp chooses one of them for the process, and every operation of
// printing.hpp calls through it.

#include "os_actions/device_backend.hpp"
#include "os_actions/printing/printing.hpp"

namespace mirn::os_actions::printing {

struct Backend {
    decltype(&printing::queues) queues = nullptr;
    decltype(&printing::jobs) jobs = nullptr;
    decltype(&printing::discover_driverless) discover_driverless = nullptr;
    decltype(&printing::scanners) scanners = nullptr;
    decltype(&printing::add_driverless) add_driverless = nullptr;
    decltype(&printing::set_default) set_default = nullptr;
    decltype(&printing::set_enabled) set_enabled = nullptr;
    decltype(&printing::remove_queue) remove_queue = nullptr;
    decltype(&printing::cancel_job) cancel_job = nullptr;
    decltype(&printing::retry_job) retry_job = nullptr;
};

// The table of the device this process changes, or of the one named.
const Backend& backend(Device device = Device::chosen);

}  // namespace mirn::os_actions::printing
