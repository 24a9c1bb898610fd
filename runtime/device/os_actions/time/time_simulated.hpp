#pragma once

// For the implementation files of os_actions only: the time operations on the simulated device
// document, used when MIRN_DEVICE_STATE names one (tests, benchmarks, the demo).

#include "os_actions/time/time.hpp"

namespace mirn::os_actions::time::simulated {

std::expected<TimeSyncStatus, Error> get_time_sync_status();
std::expected<bool, Error> get_ntp();
std::expected<void, Error> set_ntp(bool enabled);
std::expected<std::vector<std::string>, Error> list_timezones(
    const std::filesystem::path& zoneinfo_dir);
std::expected<void, Error> set_timezone(const std::string& timezone);
// The zone the device's clock runs in.
std::expected<std::string, Error> local_zone();

}  // namespace mirn::os_actions::time::simulated
