#pragma once

// For the implementation files of os_actions only: the time operations on the machine, through
// timedated (org.freedesktop.timedate1) and, for the server in use, timesyncd
// (org.freedesktop.timesync1) where it runs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os_actions/time/time.hpp"

namespace mirn::os_actions::time::system {

inline constexpr const char* kService = "org.freedesktop.timedate1";
inline constexpr const char* kTitle = "timedated";
inline constexpr const char* kPath = "/org/freedesktop/timedate1";
inline constexpr const char* kInterface = "org.freedesktop.timedate1";
inline constexpr const char* kSyncService = "org.freedesktop.timesync1";
inline constexpr const char* kSyncTitle = "timesyncd";
inline constexpr const char* kSyncPath = "/org/freedesktop/timesync1";
inline constexpr const char* kSyncInterface = "org.freedesktop.timesync1.Manager";

std::expected<TimeSyncStatus, Error> get_time_sync_status();
std::expected<bool, Error> get_ntp();
std::expected<void, Error> set_ntp(bool enabled);
// The zones timedated accepts; tzdata's list of `zoneinfo_dir` where timedated has no list to
// give (it predates ListTimezones, or is not running: setting a zone then fails saying so).
std::expected<std::vector<std::string>, Error> list_timezones(
    const std::filesystem::path& zoneinfo_dir);
std::expected<void, Error> set_timezone(const std::string& timezone);
// The zone the machine's clock runs in, from the machine's own zone setting (what timedated
// writes), so the clock costs no call and may be read on any thread.
std::expected<std::string, Error> local_zone();

// The time source as the page names it: "ntp.example.org (192.0.2.1)", the name or the
// address alone when only one is known, none when neither is.
std::optional<std::string> server_text(const std::string& name, std::int32_t family,
                                       const std::vector<std::uint8_t>& address);

}  // namespace mirn::os_actions::time::system
