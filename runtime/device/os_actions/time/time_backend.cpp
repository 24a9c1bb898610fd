#include "os_actions/device_backend.hpp"
#include "os_actions/time/time.hpp"
#include "os_actions/time/time_simulated.hpp"
#include "os_actions/time/time_zoneinfo.hpp"
#include "os_actions/time/timedated.hpp"

// Every time operation goes to the backend chosen for the process: timedated on the system bus,
// or the simulated device when one was asked for. The clock reads tzdata either way.
namespace mirn::os_actions::time {

std::expected<TimeSyncStatus, Error> get_time_sync_status() {
    if (simulated_device()) return simulated::get_time_sync_status();
    return system::get_time_sync_status();
}

std::expected<bool, Error> get_ntp() {
    if (simulated_device()) return simulated::get_ntp();
    return system::get_ntp();
}

std::expected<void, Error> set_ntp(bool enabled) {
    if (simulated_device()) return simulated::set_ntp(enabled);
    return system::set_ntp(enabled);
}

std::expected<std::vector<std::string>, Error> list_timezones(
    const std::filesystem::path& zoneinfo_dir) {
    if (simulated_device()) return simulated::list_timezones(zoneinfo_dir);
    return system::list_timezones(zoneinfo_dir);
}

std::expected<void, Error> set_timezone(const std::string& timezone) {
    if (simulated_device()) return simulated::set_timezone(timezone);
    return system::set_timezone(timezone);
}

std::expected<std::string, Error> now_date() {
    auto zone = simulated_device() ? simulated::local_zone() : system::local_zone();
    if (!zone) return std::unexpected(zone.error());
    return zoneinfo::date_text(*zone);
}

std::expected<std::string, Error> now_clock(bool h24) {
    auto zone = simulated_device() ? simulated::local_zone() : system::local_zone();
    if (!zone) return std::unexpected(zone.error());
    return zoneinfo::clock_text(*zone, h24);
}

}  // namespace mirn::os_actions::time
