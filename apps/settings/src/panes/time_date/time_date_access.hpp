#pragma once

// What the Time & Date operations ask of the time service. live_time_date_access() binds it;
// tests may stand in.

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

namespace executor_message {
// What set_timezone fails with for a zone the device does not know.
inline constexpr std::string_view kTimezoneUnavailable =
    "time zone is not available on this device";
}  // namespace executor_message

struct TimeDateAccess {
    // An unreadable list reads as empty.
    std::function<std::vector<std::string>()> timezones;
    std::function<std::expected<void, std::string>(bool)> set_ntp;
    // A zone the device refuses as unknown fails with executor_message::kTimezoneUnavailable.
    std::function<std::expected<void, std::string>(const std::string&)> set_timezone;
};

TimeDateAccess live_time_date_access();

}  // namespace settings
