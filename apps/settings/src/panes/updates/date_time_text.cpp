/*
 * Joins the date and the 24-hour clock reading from the time actions into one trimmed line.
 */
#include "panes/updates/date_time_text.hpp"

#include <string_view>

#include "os_actions/time/time.hpp"

namespace settings::panes::updates {
namespace {

std::string trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

}  // namespace

std::string current_date_time_text() {
    return date_time_text(mirn::os_actions::time::now_date(),
                          mirn::os_actions::time::now_clock(true));
}

std::string date_time_text(const std::expected<std::string, mirn::os_actions::Error>& date,
                           const std::expected<std::string, mirn::os_actions::Error>& clock) {
    // The parts are joined with one space before trimming, so a failed date leaves " 14:05", which
    // trims to "14:05", and two failures give an empty string.
    return trimmed((date ? *date : std::string()) + " " + (clock ? *clock : std::string()));
}

}  // namespace settings::panes::updates
