/*
 * Binds TimeDateAccess to the OS time actions, turning their errors into plain message strings.
 */
#include "panes/time_date/time_date_access.hpp"

#include <utility>

#include "os_actions/time/time.hpp"

namespace settings {

namespace {

std::vector<std::string> timezones() {
    auto zones = mirn::os_actions::time::list_timezones();
    // A failed listing gives an empty list, so every zone then fails the membership check.
    return zones ? std::move(*zones) : std::vector<std::string>{};
}

std::expected<void, std::string> set_ntp(bool enabled) {
    auto done = mirn::os_actions::time::set_ntp(enabled);
    if (!done) return std::unexpected(std::move(done.error().message));
    return {};
}

std::expected<void, std::string> set_timezone(const std::string& zone) {
    auto done = mirn::os_actions::time::set_timezone(zone);
    // NotFound maps to the shared kTimezoneUnavailable text, which run_time_date_operation
    // recognizes by equality.
    if (!done && done.error().kind == mirn::os_actions::ErrorKind::NotFound) {
        return std::unexpected(std::string(executor_message::kTimezoneUnavailable));
    }
    if (!done) return std::unexpected(std::move(done.error().message));
    return {};
}

}  // namespace

TimeDateAccess live_time_date_access() { return {timezones, set_ntp, set_timezone}; }

}  // namespace settings
