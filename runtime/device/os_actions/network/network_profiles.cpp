/*
 * Serves the saved connection profiles of the simulated device from the network section of the
 * device document. Readers go through read_network_state and build result values from the stored
 * profiles. Editors go through change_network, which writes the network section back only when the
 * edit returns success, so an early failure leaves the document unchanged. Input checks run before
 * the document is opened. Each operation is reached only through the Backend slots that
 * fill_profiles sets.
 */
#include <algorithm>

#include "os_actions/network/network.hpp"
#include "os_actions/network/network_checks.hpp"
#include "os_actions/network/network_simulated.hpp"
#include "os_actions/network/network_state.hpp"
#include "uuid/uuid.hpp"

namespace mirn::os_actions::network {
namespace {

using detail::change_network;
using detail::check_ipv4;
using detail::NetworkState;
using detail::read_network_state;
using mirn::os_actions::detail::fail;

}  // namespace

namespace simulated {
namespace {

// Copies each stored profile in document order. A profile without an SSID, such as a wired or gsm
// one, reports an empty string.
std::expected<std::vector<SavedProfile>, Error> list_saved_network_profiles() {
    return read_network_state(
        [](const NetworkState& state) -> std::expected<std::vector<SavedProfile>, Error> {
            std::vector<SavedProfile> profiles;
            for (const stored::Profile& p : state.net.profiles) {
                profiles.push_back(
                    SavedProfile{p.name, p.uuid, p.type, p.autoconnect, p.ssid.value_or("")});
            }
            return profiles;
        });
}

// The simulated device records only whether a profile has a password, never the password.
std::expected<SavedWifiSecret, Error> saved_wifi_secret(const std::string&) {
    return std::unexpected(Error(ErrorKind::Unavailable,
                                 "the simulated device keeps no saved Wi-Fi password"));
}

// Turns a stored profile into the reported settings. IPv4 is filled only for the methods "auto"
// and "manual"; any other method leaves it as ProfileSettings starts it. The proxy reads as
// NoProxy when null and as a ProxyUrl when it is a JSON string. Anything else, such as a number or
// object, reads as ProxyUnreadable. An absent metered or mac_policy value is reported as 255.
ProfileSettings settings_of(const stored::Profile& p) {
    ProfileSettings settings;
    if (p.ipv4 && (p.ipv4->method == "auto" || p.ipv4->method == "manual")) {
        settings.ipv4 =
            Ipv4Settings{p.ipv4->method == "auto", p.ipv4->addresses, p.ipv4->gateway, p.ipv4->dns};
    }
    if (p.proxy.is_null()) {
        settings.proxy = NoProxy{};
    } else if (const std::string* url = p.proxy.as_string()) {
        settings.proxy = ProxyUrl{*url};
    } else {
        settings.proxy = ProxyUnreadable{};
    }
    settings.metered = p.metered.value_or(255);
    settings.mac_policy = p.mac_policy.value_or(255);
    return settings;
}

// Fails with the NotFound error of unknown_profile when no profile has this uuid. If two profiles
// share the uuid, the first in the list is used.
std::expected<ProfileSettings, Error> connection_profile_settings(const std::string& uuid) {
    return read_network_state(
        [&](const NetworkState& state) -> std::expected<ProfileSettings, Error> {
            const stored::Profile* p = detail::find_profile(state.net, uuid);
            if (p == nullptr) return detail::unknown_profile(uuid);
            return settings_of(*p);
        });
}

std::expected<std::map<std::string, ProfileSettings>, Error> saved_profile_settings() {
    return read_network_state([](const NetworkState& state)
                                  -> std::expected<std::map<std::string, ProfileSettings>, Error> {
        std::map<std::string, ProfileSettings> all;
        for (const stored::Profile& p : state.net.profiles) {
            // Keyed by uuid with insert_or_assign, so if two profiles share a uuid the later one
            // in the list replaces the earlier.
            all.insert_or_assign(p.uuid, settings_of(p));
        }
        return all;
    });
}

std::expected<void, Error> configure_ipv4(const std::string& uuid, const Ipv4Settings& settings) {
    // The settings are checked before the document is opened, so invalid input never reaches
    // change_network.
    if (auto checked = check_ipv4(settings); !checked) return checked;
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Profile* p = detail::find_profile(state.net, uuid);
        if (p == nullptr) return detail::unknown_profile(uuid);
        // Only Wi-Fi and Ethernet profiles take IPv4 edits. A gsm profile, for example, fails with
        // Invalid and nothing is written.
        if (p->type != "802-11-wireless" && p->type != "802-3-ethernet") {
            return fail(ErrorKind::Invalid,
                        "IPv4 settings cannot be edited on a " + p->type + " profile");
        }
        // Replaces the whole stored IPv4 block. For example, automatic=true stores method "auto",
        // which settings_of reads back as automatic with the addresses that were given.
        p->ipv4 = stored::Ipv4{settings.automatic ? "auto" : "manual", settings.addresses,
                               settings.gateway, settings.dns_servers};
        return {};
    });
}

std::expected<void, Error> configure_connection_policy_patch(const std::string& uuid,
                                                             const ConnectionPolicyPatch& patch) {
    if (auto checked = detail::check_policy_patch(patch); !checked) return checked;
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Profile* p = detail::find_profile(state.net, uuid);
        if (p == nullptr) return detail::unknown_profile(uuid);
        // Each field of the patch is applied only when present, so an empty patch changes nothing
        // but still succeeds and writes the section back.
        if (patch.metered) p->metered = *patch.metered;
        if (patch.mac_policy) p->mac_policy = *patch.mac_policy;
        if (patch.proxy) {
            // The proxy is a nested optional. An absent outer value leaves the proxy alone. An
            // empty inner value stores an empty Value, and a present one stores the URL string.
            p->proxy = *patch.proxy ? mirn::json::Value(**patch.proxy) : mirn::json::Value();
        }
        return {};
    });
}

std::expected<void, Error> set_network_autoconnect(const std::string& uuid, bool enabled) {
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Profile* p = detail::find_profile(state.net, uuid);
        if (p == nullptr) return detail::unknown_profile(uuid);
        p->autoconnect = enabled;
        return {};
    });
}

std::expected<void, Error> forget_network_profile(const std::string& uuid) {
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Network& net = state.net;
        // Searches directly rather than through find_profile because erase needs the iterator;
        // only the first profile with this uuid is removed.
        const auto it = std::ranges::find(net.profiles, uuid, &stored::Profile::uuid);
        if (it == net.profiles.end()) return detail::unknown_profile(uuid);
        net.profiles.erase(it);
        // Forgetting the profile in use drops its connection.
        if (net.active_wifi == uuid) net.active_wifi.reset();
        if (net.wired.active_profile == uuid) net.wired.active_profile.reset();
        return {};
    });
}

std::expected<void, Error> create_mobile_profile(const std::string& name, const std::string& apn) {
    // Requires at least one modem in the modem section but not a ready SIM. The modems are only
    // read here, because change_network writes back only the network section.
    if (auto checked = detail::check_mobile_profile(name, apn); !checked) return checked;
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        if (state.modems.modems.empty()) {
            return fail(ErrorKind::Unavailable, "no mobile broadband modem is available");
        }
        stored::Profile profile;
        // Each call appends a new profile with a fresh uuid, so repeating the same name and APN
        // yields two profiles.
        profile.uuid = mirn::uuid::new_v4();
        profile.name = name;
        profile.type = "gsm";
        profile.apn = apn;
        profile.autoconnect = true;
        profile.metered = metered_yes;
        profile.mac_policy = mac_permanent;
        state.net.profiles.push_back(std::move(profile));
        return {};
    });
}

}  // namespace

// Points the Backend slots at this file's operations. The functions live in an anonymous namespace
// and are reachable only through these slots.
void fill_profiles(Backend& slots) {
    slots.list_saved_network_profiles = list_saved_network_profiles;
    slots.connection_profile_settings = connection_profile_settings;
    slots.saved_profile_settings = saved_profile_settings;
    slots.saved_wifi_secret = saved_wifi_secret;
    slots.configure_ipv4 = configure_ipv4;
    slots.configure_connection_policy_patch = configure_connection_policy_patch;
    slots.set_network_autoconnect = set_network_autoconnect;
    slots.forget_network_profile = forget_network_profile;
    slots.create_mobile_profile = create_mobile_profile;
}

}  // namespace simulated
}  // namespace mirn::os_actions::network
