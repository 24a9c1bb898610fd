/*
 * Reads and sets the device's power profile, which is stored as a text id in the "power" section
 * of the device document. Reads go through read_section and the change goes through change_record.
 * offered turns the section's available ids into PowerProfile values. The list reported and the
 * check in set_power_profile therefore see the same filtered, sorted set.
 */
#include "os_actions/power.hpp"

#include <algorithm>
#include <string>

#include "os_actions/device_access.hpp"
#include "os_actions/power_record.hpp"

namespace os_actions::power {
namespace {

using detail::fail;
using stored::Power;

constexpr std::string_view kSection = "power";

// Ids that profile_from_id does not know are dropped. Sorting by enum value puts power-saver,
// balanced and performance in that order, whatever order the document uses.
std::vector<PowerProfile> offered(const Power& power) {
    std::vector<PowerProfile> list;
    for (const std::string& id : power.available) {
        if (auto profile = profile_from_id(id)) list.push_back(*profile);
    }
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

// Balanced and any value outside the enum both yield "balanced".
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

// Inverts profile_id by trying each of the three profiles. Any other text, including a different
// letter case, gives nullopt.
std::optional<PowerProfile> profile_from_id(std::string_view id) {
    for (auto profile :
         {PowerProfile::PowerSaver, PowerProfile::Balanced, PowerProfile::Performance}) {
        if (profile_id(profile) == id) return profile;
    }
    return std::nullopt;
}

// A stored id that matches none of the three profiles is a Failed error, not a fallback to
// balanced.
std::expected<PowerProfile, Error> get_power_profile() {
    return detail::read_section<Power>(
        kSection, [](const Power& power) -> std::expected<PowerProfile, Error> {
            const std::string& id = power.profile;
            auto profile = profile_from_id(id);
            if (!profile)
                return fail(ErrorKind::Failed,
                            "the power-profile service reports an unknown profile \"" + id + "\"");
            return *profile;
        });
}

std::expected<std::vector<PowerProfile>, Error> available_power_profiles() {
    return detail::read_section<Power>(
        kSection, [](const Power& power) -> std::expected<std::vector<PowerProfile>, Error> {
            return offered(power);
        });
}

// Only profiles present in the section's available list may be set. The stored value is written as
// the service's text id, for example "power-saver".
std::expected<void, Error> set_power_profile(PowerProfile profile) {
    return detail::change_record<Power>(kSection, [&](Power& power) -> std::expected<void, Error> {
        const auto list = offered(power);
        if (std::find(list.begin(), list.end(), profile) == list.end()) {
            return fail(ErrorKind::Unavailable, "the " + std::string(profile_id(profile)) +
                                                    " profile is not offered by this device");
        }
        power.profile = std::string(profile_id(profile));
        return {};
    });
}

}  // namespace os_actions::power
