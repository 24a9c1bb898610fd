#include "ui/format/date_time.hpp"

#include <array>
#include <ctime>

#include <fmt/format.h>

namespace mirn::ui::format {

std::string local_date_time(std::uint64_t seconds) {
    // Month names in English whatever the process locale: the rest of the window is English.
    static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (static_cast<std::uint64_t>(moment) != seconds || moment < 0 || localtime_r(&moment, &parts) == nullptr) {
        return std::to_string(seconds);
    }
    return fmt::format("{} {} {}, {:02}:{:02}", parts.tm_mday, kMonths.at(parts.tm_mon),
                       parts.tm_year + 1900L, parts.tm_hour, parts.tm_min);
}

}  // namespace mirn::ui::format
