#pragma once

// The current date and time as one line, for the panes that show when something happened.

#include <expected>
#include <string>

#include "os_actions/error.hpp"

namespace settings::panes::updates {

// The date, one space and the 24-hour time, trimmed; a part whose call failed is left out, so
// one failure leaves just the other part.
std::string current_date_time_text();
std::string date_time_text(const std::expected<std::string, mirn::os_actions::Error>& date,
                           const std::expected<std::string, mirn::os_actions::Error>& clock);

}  // namespace settings::panes::updates
