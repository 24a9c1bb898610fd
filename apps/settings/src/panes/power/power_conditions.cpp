/*
 * Turns the power-profiles service's degradation reason and profile holds into the sentences the
 * Power page shows.
 */
#include "panes/power/power_conditions.hpp"

#include <fmt/format.h>

#include "power_labels/power_labels.hpp"

namespace settings::panes::power {

std::optional<std::string> degraded_text(const mirn::os_actions::power::ProfileConditions& c) {
    const std::string& reason = c.performance_degraded;
    // An empty reason means Performance is not held back, so no line is shown.
    if (reason.empty()) return std::nullopt;
    if (reason == "lap-detected") {
        return "Performance is held back while the computer rests on a lap.";
    }
    if (reason == "high-operating-temperature") {
        return "Performance is held back because the computer is running hot.";
    }
    // Any reason other than the two known ones is quoted as it stands. For example, "x" gives
    // "Performance is held back by the system (x)."
    return fmt::format("Performance is held back by the system ({}).", reason);
}

std::string hold_text(const mirn::os_actions::power::ProfileHold& hold) {
    const std::string holder = hold.application_id.empty() ? "A program" : hold.application_id;
    // The leading space is built in so that an empty reason leaves no gap. An id "app" with reason
    // "r" gives "app keeps <label> on (r) until you choose another profile."
    const std::string why = hold.reason.empty() ? "" : fmt::format(" ({})", hold.reason);
    return fmt::format("{} keeps {} on{} until you choose another profile.", holder,
                       power_profile_label(hold.profile), why);
}

}  // namespace settings::panes::power
