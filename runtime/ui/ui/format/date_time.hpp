#pragma once

#include <cstdint>
#include <string>

namespace mirn::ui::format {

// "15 Dec 2026, 22:31": a moment given in seconds since 1970, in the machine's time zone. A
// moment the calendar cannot hold is given as its number of seconds.
std::string local_date_time(std::uint64_t seconds);

}  // namespace mirn::ui::format
