#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "os_actions/error.hpp"

// Time service of the device: automatic time (NTP), the time zone, and the local clock.
// On the machine they are timedated's (and timesyncd's server, where it runs); with a simulated
// device, its document's (see device_backend.hpp). The clock reads the installed tzdata either
// way.
namespace mirn::os_actions::time {

struct TimeSyncStatus {
    std::optional<std::string> timezone;
    std::optional<std::string> ntp_server;
    std::optional<bool> ntp;
    std::optional<bool> synchronized;
};

inline const std::filesystem::path kDefaultZoneinfoDir = "/usr/share/zoneinfo";

std::expected<TimeSyncStatus, Error> get_time_sync_status();

// The machine's own zone setting: the trimmed text of `timezone_file` when not empty, else what
// `localtime_link` points at after "zoneinfo/"; none when neither tells.
std::optional<std::string> system_timezone(
    const std::filesystem::path& timezone_file = "/etc/timezone",
    const std::filesystem::path& localtime_link = "/etc/localtime");
std::expected<bool, Error> get_ntp();
std::expected<void, Error> set_ntp(bool enabled);

// The zones the time service accepts. The simulated device and a timedated without a list of its
// own take the zone names of `zoneinfo_dir`/zone1970.tab, else of zone.tab, plus "UTC"; sorted,
// each once.
std::expected<std::vector<std::string>, Error> list_timezones(
    const std::filesystem::path& zoneinfo_dir = kDefaultZoneinfoDir);

// The zones tzdata installs, as list_timezones takes them where the service has no list: what a
// page shows for a time service that did not answer, read from files alone without asking it.
std::expected<std::vector<std::string>, Error> installed_timezones(
    const std::filesystem::path& zoneinfo_dir = kDefaultZoneinfoDir);

// Refuses, as NotFound, a zone the service does not accept. On the machine, timedated may have
// polkit ask the person first.
std::expected<void, Error> set_timezone(const std::string& timezone);

// The current date ("Monday 14 December 2026") and time ("14:05", or "2:05 PM" when `h24` is
// false) in the device's zone.
std::expected<std::string, Error> now_date();
std::expected<std::string, Error> now_clock(bool h24);

// The offset from UTC of `zone` at `when`, from its tzdata file.
std::expected<std::chrono::seconds, Error> utc_offset(
    const std::string& zone, std::chrono::system_clock::time_point when,
    const std::filesystem::path& zoneinfo_dir = kDefaultZoneinfoDir);

}  // namespace mirn::os_actions::time
