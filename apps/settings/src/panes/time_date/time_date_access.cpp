#include "panes/time_date/time_date_access.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "os_actions/time/time.hpp"

namespace settings {

namespace {

std::vector<std::string> timezones() {
    auto zones = mirn::os_actions::time::list_timezones();
    return zones ? std::move(*zones) : std::vector<std::string>{};
}

std::expected<void, std::string> set_ntp(bool enabled) {
    auto done = mirn::os_actions::time::set_ntp(enabled);
    if (!done) return std::unexpected(std::move(done.error().message));
    return {};
}

std::expected<void, std::string> set_timezone(const std::string& zone) {
    auto done = mirn::os_actions::time::set_timezone(zone);
    if (!done && done.error().kind == mirn::os_actions::ErrorKind::NotFound) {
        return std::unexpected(std::string(executor_message::kTimezoneUnavailable));
    }
    if (!done) return std::unexpected(std::move(done.error().message));
    return {};
}

// A zone is a file under the zoneinfo folder, as the time service itself requires; a name that
// climbs out of the folder or holds what no zone name holds is none. Without a zoneinfo folder
// the service alone can say.
bool could_be_zone(const std::string& zone) {
    const std::filesystem::path& folder = mirn::os_actions::time::kDefaultZoneinfoDir;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return true;
    if (zone.empty() || zone.front() == '/' || zone.find("..") != std::string::npos) return false;
    const bool plain = std::ranges::all_of(zone, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' ||
               c == '+';
    });
    return plain && std::filesystem::is_regular_file(folder / zone, error);
}

}  // namespace

TimeDateAccess live_time_date_access() { return {timezones, set_ntp, set_timezone, could_be_zone}; }

}  // namespace settings
