#pragma once

// For the implementation files of os_actions, their tests and benchmarks: the time operations as a
// table of slots. The system backend and the simulated device each fill one table;
// time_backend.cpp chooses one of them for the process, and every operation of
// time.hpp calls through it.

#include "os_actions/device_backend.hpp"
#include "os_actions/time/time.hpp"

namespace mirn::os_actions::time {

struct Backend {
    decltype(&time::get_time_sync_status) get_time_sync_status = nullptr;
    decltype(&time::get_ntp) get_ntp = nullptr;
    decltype(&time::set_ntp) set_ntp = nullptr;
    decltype(&time::list_timezones) list_timezones = nullptr;
    decltype(&time::set_timezone) set_timezone = nullptr;
    // The zone the device's clock runs in, which the clock texts of time.hpp are read in.
    std::expected<std::string, Error> (*local_zone)() = nullptr;
};

// The table of the device this process changes, or of the one named.
const Backend& backend(Device device = Device::chosen);

}  // namespace mirn::os_actions::time
