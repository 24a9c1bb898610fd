/*
 * Serves the time operations from the simulated device's document: every read goes through
 * detail::read_section and every change through detail::change_record on the "time" section, while
 * the zone list comes from the installed tzdata through zoneinfo::zone_names. fill hands these
 * functions to time_backend.cpp, which calls them through the Backend table.
 */
#include "os_actions/time/time_simulated.hpp"

#include <algorithm>

#include "os_actions/device_access.hpp"
#include "os_actions/time/time_record.hpp"
#include "os_actions/time/time_zoneinfo.hpp"

// Time on the simulated device: the zone and NTP live in the document's "time" section; the
// zones offered are the installed tzdata's.
namespace mirn::os_actions::time::simulated {
namespace {

using detail::fail;
constexpr std::string_view kTimeSection = "time";

std::expected<TimeSyncStatus, Error> get_time_sync_status() {
    return detail::read_section<stored::Time>(
        kTimeSection, [](const stored::Time& time) -> std::expected<TimeSyncStatus, Error> {
            return TimeSyncStatus{time.timezone, time.ntp_server, time.ntp, time.synchronized};
        });
}

std::expected<bool, Error> get_ntp() {
    return detail::read_section<stored::Time>(
        kTimeSection, [](const stored::Time& time) -> std::expected<bool, Error> {
            // A document without an "ntp" member answers Unavailable rather than reading as false,
            // so a page cannot mistake an unknown state for "off".
            if (!time.ntp) return fail(ErrorKind::Unavailable, "NTP state is unknown");
            return *time.ntp;
        });
}

std::expected<void, Error> set_ntp(bool enabled) {
    return detail::change_record<stored::Time>(
        kTimeSection, [&](stored::Time& time) -> std::expected<void, Error> {
            time.ntp = enabled;
            // Turning NTP on synchronises at once in the simulation; turning it off keeps the
            // clock.
            if (enabled) time.synchronized = true;
            return {};
        });
}

std::expected<std::vector<std::string>, Error> list_timezones(
    const std::filesystem::path& zoneinfo_dir) {
    return zoneinfo::zone_names(zoneinfo_dir);
}

std::expected<void, Error> set_timezone(const std::string& timezone) {
    // Zones are always checked against the default zoneinfo folder. binary_search depends on
    // zone_names returning a sorted list with each name once. An unknown zone is refused before
    // change_record runs, so the document is left as it was.
    auto zones = list_timezones(kDefaultZoneinfoDir);
    if (!zones) return std::unexpected(zones.error());
    if (!std::binary_search(zones->begin(), zones->end(), timezone)) {
        return fail(ErrorKind::NotFound, "unknown time zone \"" + timezone + "\"");
    }
    return detail::change_record<stored::Time>(
        kTimeSection, [&](stored::Time& time) -> std::expected<void, Error> {
            time.timezone = timezone;
            return {};
        });
}

std::expected<std::string, Error> local_zone() {
    return detail::read_section<stored::Time>(
        kTimeSection, [](const stored::Time& time) -> std::expected<std::string, Error> {
            // now_date and now_clock read their zone here, so with no stored zone both fail rather
            // than fall back to UTC.
            if (!time.timezone)
                return fail(ErrorKind::Unavailable, "the device has no time zone set");
            return *time.timezone;
        });
}

}  // namespace

// All six slots are set, so no slot of a simulated table stays null.
void fill(Backend& slots) {
    slots.get_time_sync_status = get_time_sync_status;
    slots.get_ntp = get_ntp;
    slots.set_ntp = set_ntp;
    slots.list_timezones = list_timezones;
    slots.set_timezone = set_timezone;
    slots.local_zone = local_zone;
}

}  // namespace mirn::os_actions::time::simulated
