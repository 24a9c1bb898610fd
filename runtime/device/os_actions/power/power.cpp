/*
 * Maps each PowerProfile to the service's name and back. profile_id returns "balanced" for any
 * value other than the two named cases. profile_from_id inverts it by trying all three profiles,
 * so an unknown id gives nullopt.
 */
#include "os_actions/power/power.hpp"

// The profiles' names, the same for every backend.
namespace mirn::os_actions::power {

std::string_view profile_id(PowerProfile profile) {
    switch (profile) {
        case PowerProfile::PowerSaver:
            return "power-saver";
        case PowerProfile::Performance:
            return "performance";
        case PowerProfile::Balanced:
            break;
    }
    return "balanced";
}

std::optional<PowerProfile> profile_from_id(std::string_view id) {
    for (auto profile :
         {PowerProfile::PowerSaver, PowerProfile::Balanced, PowerProfile::Performance}) {
        if (profile_id(profile) == id) return profile;
    }
    return std::nullopt;
}

}  // namespace mirn::os_actions::power
