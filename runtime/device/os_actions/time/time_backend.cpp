#include "os_actions/time/time_backend.hpp"

#include "os_actions/device_backend.hpp"
#include "os_actions/time/time_simulated.hpp"
#include "os_actions/time/time_zoneinfo.hpp"
#include "os_actions/time/timedated.hpp"

// Every time operation goes to the backend chosen for the process: timedated on the system bus,
// or the simulated device when one was asked for. The clock reads tzdata either way.
namespace mirn::os_actions::time {

const Backend& backend(Device device) {
    return backend_of<Backend>(device, {simulated::fill}, {system::fill});
}

std::expected<TimeSyncStatus, Error> get_time_sync_status() {
    return backend().get_time_sync_status();
}

std::expected<bool, Error> get_ntp() { return backend().get_ntp(); }

std::expected<void, Error> set_ntp(bool enabled) { return backend().set_ntp(enabled); }

std::expected<std::vector<std::string>, Error> list_timezones(
    const std::filesystem::path& zoneinfo_dir) {
    return backend().list_timezones(zoneinfo_dir);
}

std::expected<std::vector<std::string>, Error> installed_timezones(
    const std::filesystem::path& zoneinfo_dir) {
    return zoneinfo::zone_names(zoneinfo_dir);
}

std::expected<void, Error> set_timezone(const std::string& timezone) {
    return backend().set_timezone(timezone);
}

std::expected<std::string, Error> now_date() {
    auto zone = backend().local_zone();
    if (!zone) return std::unexpected(zone.error());
    return zoneinfo::date_text(*zone);
}

std::expected<std::string, Error> now_clock(bool h24) {
    auto zone = backend().local_zone();
    if (!zone) return std::unexpected(zone.error());
    return zoneinfo::clock_text(*zone, h24);
}

}  // namespace mirn::os_actions::time
