#pragma once

// For time_backend.cpp and the tests: the time operations on the machine, through
// timedated (org.freedesktop.timedate1) and, for the server in use, timesyncd
// (org.freedesktop.timesync1) where it runs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os_actions/time/time_backend.hpp"

namespace mirn::os_actions::time::system {

inline constexpr const char* kService = "org.freedesktop.timedate1";
inline constexpr const char* kTitle = "timedated";
inline constexpr const char* kPath = "/org/freedesktop/timedate1";
inline constexpr const char* kInterface = "org.freedesktop.timedate1";
inline constexpr const char* kSyncService = "org.freedesktop.timesync1";
inline constexpr const char* kSyncTitle = "timesyncd";
inline constexpr const char* kSyncPath = "/org/freedesktop/timesync1";
inline constexpr const char* kSyncInterface = "org.freedesktop.timesync1.Manager";

// The time operations on timedated, the zone from the machine's own zone setting (what timedated
// writes, so the clock costs no call and may be read on any thread), into the backend table.
// The zones are the ones timedated accepts, or tzdata's list where timedated has none to give
// (it predates ListTimezones, or is not running: setting a zone then fails saying so).
void fill(Backend& slots);

// The time source as the page names it: "ntp.example.org (192.0.2.1)", the name or the
// address alone when only one is known, none when neither is.
std::optional<std::string> server_text(const std::string& name, std::int32_t family,
                                       const std::vector<std::uint8_t>& address);

}  // namespace mirn::os_actions::time::system
