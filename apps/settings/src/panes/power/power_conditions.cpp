#include "panes/power/power_conditions.hpp"

#include <fmt/format.h>

#include "power_labels/power_labels.hpp"

namespace settings::panes::power {
namespace {

std::string degraded_text(const std::string& reason) {
    if (reason == "lap-detected") {
        return "Performance is held back while the computer rests on a lap.";
    }
    if (reason == "high-operating-temperature") {
        return "Performance is held back because the computer is running hot.";
    }
    return fmt::format("Performance is held back by the system ({}).", reason);
}

}  // namespace

std::vector<std::string> profile_condition_texts(
    const mirn::os_actions::power::ProfileConditions& c) {
    std::vector<std::string> texts;
    if (!c.performance_degraded.empty()) texts.push_back(degraded_text(c.performance_degraded));
    for (const auto& hold : c.holds) {
        const std::string holder = hold.application_id.empty() ? "A program" : hold.application_id;
        const std::string why = hold.reason.empty() ? "" : fmt::format(" ({})", hold.reason);
        texts.push_back(fmt::format("{} keeps {} on{} until you choose another profile.", holder,
                                    power_profile_label(hold.profile), why));
    }
    return texts;
}

}  // namespace settings::panes::power
