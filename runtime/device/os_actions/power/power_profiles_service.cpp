/*
 * Reads and sets power profiles through the power-profiles service on the system bus, and fill
 * puts its four operations into a backend table. Each operation runs through with_profiles, which
 * tries the newer bus name and then the older one. It runs the operation on the first name that
 * opens and turns a D-Bus error thrown inside into that call's failure. The operations decode the
 * service's properties from one bounded read into the offered profiles, the active one, the holds
 * and the degraded reason. Setting a profile checks that it is offered, writes ActiveProfile, then
 * reads the property back to confirm.
 */
#include "os_actions/power/power_profiles_service.hpp"

#include <algorithm>
#include <map>

#include "os_actions/system_bus.hpp"

// The power profiles on the machine, from the power-profiles service.
namespace mirn::os_actions::power::system {
namespace {

using system_bus::Properties;
using system_bus::ServiceCall;
using system_bus::value_or;

constexpr const char* kProfilesTitle = "power-profiles-daemon";

// The service's name since it joined UPower's, and the name older releases (and the releases
// that still answer both) use; each with its object and interface.
struct ProfilesName {
    const char* bus_name;
    const char* path;
    const char* interface;
};
constexpr ProfilesName kProfilesNames[] = {
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles",
     "org.freedesktop.UPower.PowerProfiles"},
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles"},
};

// Runs `fn(ServiceCall&, const ProfilesName&)` against whichever name the service answers on.
template <class F>
auto with_profiles(F&& fn) -> std::invoke_result_t<F, ServiceCall&, const ProfilesName&> {
    // Keeps the latest open error. The loop ends without returning only when every name failed to
    // open, and kProfilesNames is not empty, so it is always set by then.
    std::optional<Error> missing;
    for (const ProfilesName& name : kProfilesNames) {
        auto call = ServiceCall::open(name.bus_name, kProfilesTitle);
        if (!call) {
            missing = std::move(call.error());
            continue;
        }
        // Once a name opens, its result is final, success or failure; the remaining name is not
        // tried.
        try {
            return fn(*call, name);
        } catch (const sdbus::Error& error) {
            // Only sdbus::Error is caught and turned into an Error through the call's failure; any
            // other exception passes out.
            return std::unexpected(call->failure(error));
        }
    }
    return std::unexpected(std::move(*missing));
}

// Bounded as it is read: a service may list 100,000 holds, each with a reason of any length.
Properties profiles_state(ServiceCall& call, const ProfilesName& name) {
    return call.bounded_properties(name.path, name.interface);
}

std::vector<PowerProfile> offered_profiles(const Properties& state) {
    using Entries = std::vector<std::map<std::string, sdbus::Variant>>;
    std::vector<PowerProfile> list;
    // "Profiles" is read with an empty default, so an absent property gives an empty list.
    for (const auto& entry : value_or<Entries>(state, "Profiles", {})) {
        auto profile = profile_from_id(value_or<std::string>(entry, "Profile", {}));
        // Unknown names are skipped and repeats are dropped. Sorting by enum value gives
        // PowerSaver, Balanced, Performance; e.g. a service listing performance then balanced
        // yields {Balanced, Performance}.
        if (profile && std::ranges::find(list, *profile) == list.end()) list.push_back(*profile);
    }
    std::ranges::sort(list);
    return list;
}

std::expected<PowerProfile, Error> active_profile(const ServiceCall& call,
                                                  const Properties& state) {
    const std::string id = value_or<std::string>(state, "ActiveProfile", {});
    auto profile = profile_from_id(id);
    // An absent ActiveProfile reads as an empty id, which is also unknown and so is reported as a
    // malformed reply.
    if (!profile) {
        return std::unexpected(call.malformed("an unknown active profile \"" + id + "\""));
    }
    return *profile;
}

// The holds as the service lists them; older releases typed the members as plain texts.
std::vector<ProfileHold> holds_of(const Properties& state) {
    std::vector<ProfileHold> holds;
    // A hold naming an unknown profile is dropped; the rest keep the service's order.
    auto add = [&](const std::string& id, std::string reason, std::string application) {
        if (auto profile = profile_from_id(id)) {
            holds.push_back({*profile, std::move(reason), std::move(application)});
        }
    };
    using Typed = std::vector<std::map<std::string, sdbus::Variant>>;
    using Plain = std::vector<std::map<std::string, std::string>>;
    const auto found = state.find("ActiveProfileHolds");
    if (found == state.end()) return holds;
    // The variant-typed form is tried first, then the plain-text form; a property of any other
    // type yields no holds.
    if (found->second.containsValueOfType<Typed>()) {
        for (const auto& hold : found->second.get<Typed>()) {
            add(value_or<std::string>(hold, "Profile", {}),
                value_or<std::string>(hold, "Reason", {}),
                value_or<std::string>(hold, "ApplicationId", {}));
        }
    } else if (found->second.containsValueOfType<Plain>()) {
        for (const auto& hold : found->second.get<Plain>()) {
            auto text = [&](const char* key) {
                const auto member = hold.find(key);
                return member == hold.end() ? std::string() : member->second;
            };
            add(text("Profile"), text("Reason"), text("ApplicationId"));
        }
    }
    return holds;
}

std::expected<PowerProfile, Error> get_power_profile() {
    return with_profiles(
        [](ServiceCall& call, const ProfilesName& name) -> std::expected<PowerProfile, Error> {
            return active_profile(call, profiles_state(call, name));
        });
}

std::expected<std::vector<PowerProfile>, Error> available_power_profiles() {
    return with_profiles(
        [](ServiceCall& call,
           const ProfilesName& name) -> std::expected<std::vector<PowerProfile>, Error> {
            return offered_profiles(profiles_state(call, name));
        });
}

std::expected<void, Error> set_power_profile(PowerProfile profile) {
    return with_profiles(
        [profile](ServiceCall& call, const ProfilesName& name) -> std::expected<void, Error> {
            // An unoffered profile is refused before anything is written.
            const auto offered = offered_profiles(profiles_state(call, name));
            if (std::ranges::find(offered, profile) == offered.end()) {
                return std::unexpected(
                    Error{ErrorKind::Unavailable, "the " + std::string(profile_id(profile)) +
                                                      " profile is not offered by this device"});
            }
            call.set_property(name.path, name.interface, "ActiveProfile",
                              std::string(profile_id(profile)));
            // The property is read again after the write, so the result reflects what the service
            // actually applied.
            auto now = active_profile(call, profiles_state(call, name));
            if (!now) return std::unexpected(std::move(now.error()));
            // The service accepted the write but reports another active profile; the message names
            // the one it kept.
            if (*now != profile) {
                return std::unexpected(
                    Error{ErrorKind::Failed, std::string(kProfilesTitle) + " kept the " +
                                                 std::string(profile_id(*now)) + " profile"});
            }
            return {};
        });
}

std::expected<ProfileConditions, Error> profile_conditions() {
    return with_profiles([](ServiceCall& call,
                            const ProfilesName& name) -> std::expected<ProfileConditions, Error> {
        const Properties state = profiles_state(call, name);
        ProfileConditions conditions;
        // Releases before the degraded reason said the same as "inhibited".
        conditions.performance_degraded = value_or<std::string>(state, "PerformanceDegraded", {});
        // PerformanceInhibited is used only when PerformanceDegraded is empty or absent.
        if (conditions.performance_degraded.empty()) {
            conditions.performance_degraded =
                value_or<std::string>(state, "PerformanceInhibited", {});
        }
        conditions.holds = holds_of(state);
        return conditions;
    });
}

}  // namespace

// Assigns all four slots of the table.
void fill(Backend& slots) {
    slots.available_power_profiles = available_power_profiles;
    slots.get_power_profile = get_power_profile;
    slots.profile_conditions = profile_conditions;
    slots.set_power_profile = set_power_profile;
}

}  // namespace mirn::os_actions::power::system
