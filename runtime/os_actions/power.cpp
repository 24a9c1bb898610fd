#include "os_actions/power.hpp"

#include <algorithm>
#include <string>

#include "os_actions/device_access.hpp"

namespace os_actions::power {
namespace {

using detail::fail;
using detail::Json;

std::vector<PowerProfile> offered(const Json& power) {
    std::vector<PowerProfile> list;
    for (const Json& id : power.at("available")) {
        if (auto profile = profile_from_id(id.get<std::string>())) list.push_back(*profile);
    }
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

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

std::expected<PowerProfile, Error> get_power_profile() {
    return detail::read_device([](const Json& doc) -> std::expected<PowerProfile, Error> {
        const std::string id = doc.at("power").at("profile").get<std::string>();
        auto profile = profile_from_id(id);
        if (!profile)
            return fail(ErrorKind::Failed,
                        "the power-profile service reports an unknown profile \"" + id + "\"");
        return *profile;
    });
}

std::expected<std::vector<PowerProfile>, Error> available_power_profiles() {
    return detail::read_device(
        [](const Json& doc) -> std::expected<std::vector<PowerProfile>, Error> {
            return offered(doc.at("power"));
        });
}

std::expected<void, Error> set_power_profile(PowerProfile profile) {
    return detail::change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& power = doc.at("power");
        const auto list = offered(power);
        if (std::find(list.begin(), list.end(), profile) == list.end()) {
            return fail(ErrorKind::Unavailable, "the " + std::string(profile_id(profile)) +
                                                    " profile is not offered by this device");
        }
        power["profile"] = std::string(profile_id(profile));
        return {};
    });
}

}  // namespace os_actions::power
