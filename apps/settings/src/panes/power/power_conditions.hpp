#pragma once

// What the Power page says of the power-profiles service's own conditions: why Performance is
// held back, and which program keeps a profile in force.

#include <optional>
#include <string>

#include "os_actions/power/power.hpp"

namespace settings::panes::power {

// Why Performance is held back; none when it is not.
std::optional<std::string> degraded_text(const mirn::os_actions::power::ProfileConditions& c);
// The line of one program that keeps a profile in force.
std::string hold_text(const mirn::os_actions::power::ProfileHold& hold);

}  // namespace settings::panes::power
