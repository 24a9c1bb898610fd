/*
 * Serves the power-profile calls from the "power" section of the simulated device document. Each
 * call reads or changes that section through detail::read_section or detail::change_record, and
 * stored profile ids become PowerProfile values through profile_from_id. fill puts the four calls
 * into the backend table.
 */
#include "os_actions/power/power_simulated.hpp"

#include <algorithm>
#include <string>

#include "os_actions/device_access.hpp"
#include "os_actions/power/power_record.hpp"

// The power profiles on the simulated device document.
namespace mirn::os_actions::power::simulated {
namespace {

using detail::fail;
using stored::Power;

constexpr std::string_view kPowerSection = "power";

// The stored offer as profiles. An id that profile_from_id does not know is dropped, and a
// repeated id stays repeated. The rest are sorted by PowerProfile's order, so the result does not
// follow the order in the document.
std::vector<PowerProfile> stored_offer(const Power& power) {
    std::vector<PowerProfile> list;
    for (const std::string& id : power.available) {
        if (auto profile = profile_from_id(id)) list.push_back(*profile);
    }
    std::sort(list.begin(), list.end());
    return list;
}

// A stored current id that maps to no profile is a Failed error, not an empty answer.
std::expected<PowerProfile, Error> get_power_profile() {
    return detail::read_section<Power>(
        kPowerSection, [](const Power& power) -> std::expected<PowerProfile, Error> {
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
        kPowerSection, [](const Power& power) -> std::expected<std::vector<PowerProfile>, Error> {
            return stored_offer(power);
        });
}

// A profile may be set only if it is in stored_offer, so an offered id that profile_from_id does
// not know never counts. On Unavailable the lambda leaves power.profile untouched. On success it
// writes the profile's id there.
std::expected<void, Error> set_power_profile(PowerProfile profile) {
    return detail::change_record<Power>(
        kPowerSection, [&](Power& power) -> std::expected<void, Error> {
            const auto list = stored_offer(power);
            if (std::find(list.begin(), list.end(), profile) == list.end()) {
                return fail(ErrorKind::Unavailable, "the " + std::string(profile_id(profile)) +
                                                        " profile is not offered by this device");
            }
            power.profile = std::string(profile_id(profile));
            return {};
        });
}

// Goes through read_section only for its outcome: the record is not looked at. The answer is
// therefore default conditions, or whatever failure read_section returns.
std::expected<ProfileConditions, Error> profile_conditions() {
    // The simulated device runs cool, on a desk, and no program holds a profile.
    return detail::read_section<Power>(kPowerSection,
                                       [](const Power&) -> std::expected<ProfileConditions, Error> {
                                           return ProfileConditions{};
                                       });
}

}  // namespace

// The four slots filled here are the whole power interface this backend offers.
void fill(Backend& slots) {
    slots.get_power_profile = get_power_profile;
    slots.available_power_profiles = available_power_profiles;
    slots.set_power_profile = set_power_profile;
    slots.profile_conditions = profile_conditions;
}

}  // namespace mirn::os_actions::power::simulated
