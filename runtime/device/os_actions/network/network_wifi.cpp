/*
 * Lists, toggles and joins Wi-Fi networks on the simulated device document. A join checks the
 * radio and the scan list, then finds a saved wireless profile by SSID or creates one with
 * add_wifi_profile. It makes that profile the active one through activate, which also ends any
 * hotspot. All changes go through change_network, so a failed check writes nothing back. Profiles
 * record has_secret and EAP details, but not the passphrase or the enterprise password.
 */
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "os_actions/network/network.hpp"
#include "os_actions/network/network_checks.hpp"
#include "os_actions/network/network_simulated.hpp"
#include "os_actions/network/network_state.hpp"
#include "sim_device/secret_digest.hpp"
#include "uuid/uuid.hpp"

namespace mirn::os_actions::network {
namespace {

using detail::change_network;
using detail::check_enterprise;
using detail::method_name;
using detail::NetworkState;
using detail::read_network_state;
using mirn::os_actions::detail::fail;
using mirn::secret::SecretString;

// Airplane mode is reported first, because it keeps the radio off even when wifi_enabled is set.
std::unexpected<Error> radio_off(const stored::Network& net) {
    if (net.airplane_mode) return fail(ErrorKind::Unavailable, "airplane mode is on");
    return fail(ErrorKind::Unavailable, "Wi-Fi is turned off");
}

stored::Profile* saved_wifi_profile(stored::Network& net, const std::string& ssid) {
    for (stored::Profile& profile : net.profiles) {
        // Returns the first wireless profile whose SSID matches. A profile without an SSID matches
        // only an empty one.
        if (profile.type == "802-11-wireless" && profile.ssid.value_or("") == ssid) {
            return &profile;
        }
    }
    return nullptr;
}

// The returned reference points into net.profiles and stays valid only until the vector next
// grows. The new profile starts with autoconnect, automatic IPv4, metered_automatic and
// mac_stable.
stored::Profile& add_wifi_profile(stored::Network& net, const std::string& name,
                                  const std::string& ssid, bool has_secret) {
    stored::Profile profile;
    profile.uuid = mirn::uuid::new_v4();
    profile.name = name;
    profile.type = "802-11-wireless";
    profile.ssid = ssid;
    profile.autoconnect = true;
    profile.has_secret = has_secret;
    profile.ipv4 = stored::Ipv4{"auto", {}, std::nullopt, {}};
    profile.metered = metered_automatic;
    profile.mac_policy = mac_stable;
    net.profiles.push_back(std::move(profile));
    return net.profiles.back();
}

void activate(stored::Network& net, const stored::Profile& profile) {
    net.active_wifi = profile.uuid;
    // The radio cannot be a hotspot and a client at once.
    net.hotspot.active = false;
}

}  // namespace

namespace simulated {
namespace {

std::expected<std::vector<WifiNetwork>, Error> list_wifi_networks() {
    return read_network_state(
        [](const NetworkState& state) -> std::expected<std::vector<WifiNetwork>, Error> {
            const stored::Network& net = state.net;
            if (!detail::wifi_radio_on(net)) return radio_off(net);
            const stored::Profile* active = detail::active_wifi_profile(net);
            std::vector<WifiNetwork> networks;
            for (const stored::Scan& scan : net.wifi_networks) {
                WifiNetwork n;
                n.ssid = scan.ssid;
                n.security = scan.security;
                n.secured = n.security != security_open;
                // Matched by SSID, so two scan entries with the same SSID both show as connected.
                // active is null while a hotspot runs.
                n.connected = active != nullptr && active->ssid.value_or("") == n.ssid;
                n.strength_percent = scan.signal_percent;
                n.signal = detail::signal_bars(n.strength_percent);
                n.frequency_mhz = scan.frequency_mhz;
                networks.push_back(std::move(n));
            }
            // Strongest first, as a scan list reads.
            std::stable_sort(networks.begin(), networks.end(), [](const auto& a, const auto& b) {
                // stable_sort keeps scan order among equal strengths. For example, 40, 80, 40
                // becomes 80 followed by the two 40s in their original order.
                return a.strength_percent > b.strength_percent;
            });
            return networks;
        });
}

// The simulated device names no access points: the list is read whole, as cheap as ever.
std::expected<std::vector<WifiNetwork>, Error> list_wifi_networks_after_strengths(
    const std::vector<std::string>&, PageConnection&) {
    return list_wifi_networks();
}

std::expected<bool, Error> get_wifi() {
    return read_network_state([](const NetworkState& state) -> std::expected<bool, Error> {
        // Returns the stored flag, not wifi_radio_on, so it can be true while airplane mode holds
        // the radio off.
        return state.net.wifi_enabled;
    });
}

std::expected<void, Error> set_wifi(bool enabled) {
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Network& net = state.net;
        // Only turning Wi-Fi on is refused under airplane mode. Turning it off always succeeds and
        // also stops the hotspot. active_wifi is kept, so its profile counts as active again once
        // the radio is back on.
        if (enabled && net.airplane_mode) {
            return fail(ErrorKind::Unavailable, "airplane mode is on");
        }
        net.wifi_enabled = enabled;
        if (!enabled) net.hotspot.active = false;
        return {};
    });
}

std::expected<void, Error> connect_wifi(const std::string& ssid,
                                        const std::optional<SecretString>& passphrase) {
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Network& net = state.net;
        // The radio is checked first so the caller learns why, rather than getting a not-in-range
        // error from visible_network, which returns null while the radio is off.
        if (!detail::wifi_radio_on(net)) return radio_off(net);
        const stored::Scan* scan = detail::visible_network(net, ssid);
        if (scan == nullptr) {
            return fail(ErrorKind::NotFound, "Wi-Fi network \"" + ssid + "\" is not in range");
        }
        const std::uint8_t security = scan->security;
        // Enterprise networks need the EAP details that only connect_enterprise_wifi takes.
        if (security == security_enterprise) {
            return fail(
                ErrorKind::Invalid,
                "\"" + ssid + "\" uses enterprise sign-in; set it up as an enterprise network");
        }
        stored::Profile* profile = saved_wifi_profile(net, ssid);
        const bool given = passphrase.has_value() && !passphrase->empty();
        if (security != security_open) {
            if (given) {
                if (auto length = detail::check_passphrase(ssid, security, *passphrase);
                    !length) {
                    return length;
                }
                // When the scan has no psk_digest, any passphrase that passes check_passphrase is
                // accepted.
                if (scan->psk_digest &&
                    !mirn::sim_device::secret_matches(*scan->psk_digest, *passphrase)) {
                    return fail(ErrorKind::Invalid,
                                "the password for \"" + ssid + "\" was not accepted");
                }
            } else if (profile == nullptr || !profile->has_secret.value_or(false)) {
                // With no passphrase, the join relies on a saved profile that already holds a
                // secret.
                return fail(ErrorKind::Invalid, "a password is required to join \"" + ssid + "\"");
            }
        }
        if (profile == nullptr) {
            // profile was null here, so the push_back inside add_wifi_profile leaves no earlier
            // pointer into net.profiles dangling. The SSID doubles as the profile name.
            profile = &add_wifi_profile(net, ssid, ssid, security != security_open);
        } else if (given) {
            // An existing profile only gains a secret here; has_secret is never cleared.
            profile->has_secret = true;
        }
        activate(net, *profile);
        return {};
    });
}

std::expected<void, Error> connect_enterprise_wifi(const EnterpriseWifiConfiguration& c,
                                                   const SecretString& password) {
    // check_enterprise receives the password before the document is opened. This function passes
    // the password nowhere else.
    if (auto checked = check_enterprise(c, password); !checked) return checked;
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Network& net = state.net;
        if (!detail::wifi_radio_on(net)) return radio_off(net);
        const stored::Scan* scan = detail::visible_network(net, c.ssid);
        if (scan == nullptr) {
            return fail(ErrorKind::NotFound, "Wi-Fi network \"" + c.ssid + "\" is not in range");
        }
        // Unlike connect_wifi, this accepts only a scan marked security_enterprise.
        if (scan->security != security_enterprise) {
            return fail(ErrorKind::Invalid, "\"" + c.ssid + "\" is not an enterprise network");
        }
        stored::Profile* profile = saved_wifi_profile(net, c.ssid);
        if (profile == nullptr) {
            // A new profile takes profile_name, or the SSID when profile_name is empty. An
            // existing profile keeps its name and only gets new EAP details.
            profile = &add_wifi_profile(net, c.profile_name.empty() ? c.ssid : c.profile_name,
                                        c.ssid, true);
        }
        // Replaces any earlier EAP block whole, storing the method as its method_name text.
        profile->eap = stored::Eap{method_name(c.method), c.identity, c.anonymous_identity,
                                   c.ca_certificate,      c.phase2,   c.client_certificate,
                                   c.private_key};
        profile->has_secret = true;
        activate(net, *profile);
        return {};
    });
}

}  // namespace

// Points the Backend slots at this file's operations.
void fill_wifi(Backend& slots) {
    slots.list_wifi_networks = list_wifi_networks;
    slots.list_wifi_networks_after_strengths = list_wifi_networks_after_strengths;
    slots.get_wifi = get_wifi;
    slots.set_wifi = set_wifi;
    slots.connect_wifi = connect_wifi;
    slots.connect_enterprise_wifi = connect_enterprise_wifi;
}

}  // namespace simulated
}  // namespace mirn::os_actions::network
