#pragma once

// What the Power page says of the power-profiles service's own conditions: why Performance is
// held back, and which program keeps a profile in force.

#include <string>
#include <vector>

#include "os_actions/power/power.hpp"

namespace settings::panes::power {

// One line per condition, the degraded reason first; none when nothing holds a profile.
std::vector<std::string> profile_condition_texts(
    const mirn::os_actions::power::ProfileConditions& c);

}  // namespace settings::panes::power
