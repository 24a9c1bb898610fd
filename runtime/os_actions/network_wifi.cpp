/*
 * Joins, lists and switches Wi-Fi by editing the stored network record. Each public function
 * passes a lambda to read_network_state for reads or to change_network for edits. The NetworkState
 * given to the lambda holds, in its net member, the radio flags, scan results, saved profiles and
 * the active connection. Connecting finds the scan entry for the SSID, checks the sign-in, reuses
 * or creates a saved profile, then calls activate to record it as the active Wi-Fi and turn the
 * hotspot off. Enterprise settings, including the certificate files on disk, are checked before
 * any network state is read.
 */
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "os_actions/network.hpp"
#include "os_actions/network_state.hpp"
#include "sim_device/secret_digest.hpp"
#include "uuid/uuid.hpp"

namespace os_actions::network {
namespace {

using detail::change_network;
using detail::NetworkState;
using detail::read_network_state;
using mirn::secret::SecretString;
using os_actions::detail::fail;

// Airplane mode is reported first because it also keeps the radio off while the Wi-Fi flag may
// still be set.
std::unexpected<Error> radio_off(const stored::Network& net) {
    if (net.airplane_mode) return fail(ErrorKind::Unavailable, "airplane mode is on");
    return fail(ErrorKind::Unavailable, "Wi-Fi is turned off");
}

// Returns the first saved wireless profile whose SSID matches; a profile without an SSID compares
// as an empty name. The pointer points into net.profiles, so adding a profile afterwards can
// invalidate it.
stored::Profile* saved_wifi_profile(stored::Network& net, const std::string& ssid) {
    for (stored::Profile& profile : net.profiles) {
        if (profile.type == "802-11-wireless" && profile.ssid.value_or("") == ssid) {
            return &profile;
        }
    }
    return nullptr;
}

// New profiles connect automatically, take their IPv4 address by DHCP ("auto" with no static
// addresses), use automatic metering and a stable MAC policy. The returned reference is the
// element just pushed and stays valid only until net.profiles grows again.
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

// Only the profile's uuid is stored as the active connection, so the profile must already be in
// net.profiles.
void activate(stored::Network& net, const stored::Profile& profile) {
    net.active_wifi = profile.uuid;
    // The radio cannot be a hotspot and a client at once.
    net.hotspot.active = false;
}

// A relative path is rejected before the filesystem is touched. The error_code overload keeps
// is_regular_file from throwing, and a failed check counts as unreadable. access tests read
// permission for this process, so a file that exists but is not readable is refused.
std::expected<void, Error> readable_file(const std::string& what, const std::string& path) {
    if (path.empty() || path.front() != '/') {
        return fail(ErrorKind::Invalid, what + " must be an absolute path");
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || ::access(path.c_str(), R_OK) != 0) {
        return fail(ErrorKind::Invalid, what + " " + path + " could not be read");
    }
    return {};
}

// Checks run in a fixed order and the first failure is returned: SSID, identity, then the CA
// certificate, which must be a readable absolute file. EAP-TLS then needs a readable client
// certificate and private key but no password. PEAP and TTLS instead need a non-empty password
// and, if an inner method is given, one from their own list. For example, PEAP with "pap" is
// refused, while TTLS with "pap" passes.
std::expected<void, Error> check_enterprise(const EnterpriseWifiConfiguration& c,
                                            const SecretString& password) {
    if (c.ssid.empty()) return fail(ErrorKind::Invalid, "enterprise Wi-Fi needs a network name");
    if (c.identity.empty()) {
        return fail(ErrorKind::Invalid, "enterprise Wi-Fi needs a username or identity");
    }
    if (c.ca_certificate.empty()) {
        return fail(ErrorKind::Invalid,
                    "a CA certificate is required: server certificate validation is mandatory");
    }
    if (auto ca = readable_file("CA certificate", c.ca_certificate); !ca) return ca;
    // For TLS the password argument is never looked at.
    if (c.method == EapMethod::Tls) {
        if (!c.client_certificate || !c.private_key) {
            return fail(ErrorKind::Invalid, "EAP-TLS needs a client certificate and a private key");
        }
        if (auto cert = readable_file("client certificate", *c.client_certificate); !cert) {
            return cert;
        }
        return readable_file("private key", *c.private_key);
    }
    if (password.empty()) {
        return fail(ErrorKind::Invalid, "a password is required for PEAP and TTLS sign-in");
    }
    // An absent inner method is accepted as is and is not checked against either list.
    if (c.phase2) {
        const std::vector<std::string> allowed =
            c.method == EapMethod::Peap
                ? std::vector<std::string>{"mschapv2", "gtc", "md5"}
                : std::vector<std::string>{"pap", "chap", "mschap", "mschapv2"};
        if (std::find(allowed.begin(), allowed.end(), *c.phase2) == allowed.end()) {
            return fail(ErrorKind::Invalid,
                        fmt::format("inner authentication \"{}\" is not supported with {}",
                                    *c.phase2, c.method == EapMethod::Peap ? "PEAP" : "TTLS"));
        }
    }
    return {};
}

// PEAP and any value not listed in the switch both map to "peap".
const char* method_name(EapMethod method) {
    switch (method) {
        case EapMethod::Ttls:
            return "ttls";
        case EapMethod::Tls:
            return "tls";
        case EapMethod::Peap:
            break;
    }
    return "peap";
}

}  // namespace

// Fails with Unavailable while the radio is off, rather than returning an empty list.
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
                // The match is by SSID alone, so every scan entry sharing the active profile's
                // SSID is marked connected.
                n.connected = active != nullptr && active->ssid.value_or("") == n.ssid;
                n.strength_percent = scan.signal_percent;
                n.signal = detail::signal_bars(n.strength_percent);
                n.frequency_mhz = scan.frequency_mhz;
                networks.push_back(std::move(n));
            }
            // Strongest first, as a scan list reads.
            std::stable_sort(networks.begin(), networks.end(), [](const auto& a, const auto& b) {
                return a.strength_percent > b.strength_percent;
            });
            return networks;
        });
}

// Returns the stored switch as is, even while airplane mode keeps the radio off.
std::expected<bool, Error> get_wifi() {
    return read_network_state([](const NetworkState& state) -> std::expected<bool, Error> {
        return state.net.wifi_enabled;
    });
}

// Only turning Wi-Fi on is blocked by airplane mode; turning it off always succeeds.
std::expected<void, Error> set_wifi(bool enabled) {
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Network& net = state.net;
        if (enabled && net.airplane_mode) {
            return fail(ErrorKind::Unavailable, "airplane mode is on");
        }
        net.wifi_enabled = enabled;
        // The hotspot uses the radio, so it stops when Wi-Fi is turned off. Turning Wi-Fi back on
        // does not restart it.
        if (!enabled) net.hotspot.active = false;
        return {};
    });
}

// Checks run in order: radio on, network in range, not enterprise, then the passphrase. Open
// networks ignore the passphrase check entirely. On secured networks a given passphrase must be 8
// to 63 characters and, if the scan entry carries a digest, must match it. With no passphrase, a
// saved profile with a stored secret is required.
std::expected<void, Error> connect_wifi(const std::string& ssid,
                                        const std::optional<SecretString>& passphrase) {
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Network& net = state.net;
        if (!detail::wifi_radio_on(net)) return radio_off(net);
        const stored::Scan* scan = detail::visible_network(net, ssid);
        if (scan == nullptr) {
            return fail(ErrorKind::NotFound, "Wi-Fi network \"" + ssid + "\" is not in range");
        }
        const std::uint8_t security = scan->security;
        if (security == security_enterprise) {
            return fail(
                ErrorKind::Invalid,
                "\"" + ssid + "\" uses enterprise sign-in; set it up as an enterprise network");
        }
        stored::Profile* profile = saved_wifi_profile(net, ssid);
        // An empty passphrase counts the same as none.
        const bool given = passphrase.has_value() && !passphrase->empty();
        if (security != security_open) {
            if (given) {
                if (passphrase->size() < 8 || passphrase->size() > 63) {
                    return fail(ErrorKind::Invalid,
                                "the password for \"" + ssid + "\" must be 8 to 63 characters");
                }
                // Without a digest on the scan entry, any passphrase of valid length is accepted.
                if (scan->psk_digest &&
                    !sim_device::secret_matches(*scan->psk_digest, *passphrase)) {
                    return fail(ErrorKind::Failed,
                                "the password for \"" + ssid + "\" was not accepted");
                }
            } else if (profile == nullptr || !profile->has_secret.value_or(false)) {
                return fail(ErrorKind::Invalid, "a password is required to join \"" + ssid + "\"");
            }
        }
        // A new profile is named after the SSID. It is marked as holding a secret only for secured
        // networks.
        if (profile == nullptr) {
            profile = &add_wifi_profile(net, ssid, ssid, security != security_open);
        } else if (given) {
            profile->has_secret = true;
        }
        activate(net, *profile);
        return {};
    });
}

// Validation runs before change_network, so invalid settings fail without reading or changing the
// network state.
std::expected<void, Error> connect_enterprise_wifi(const EnterpriseWifiConfiguration& c,
                                                   const SecretString& password) {
    if (auto checked = check_enterprise(c, password); !checked) return checked;
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Network& net = state.net;
        if (!detail::wifi_radio_on(net)) return radio_off(net);
        const stored::Scan* scan = detail::visible_network(net, c.ssid);
        if (scan == nullptr) {
            return fail(ErrorKind::NotFound, "Wi-Fi network \"" + c.ssid + "\" is not in range");
        }
        if (scan->security != security_enterprise) {
            return fail(ErrorKind::Invalid, "\"" + c.ssid + "\" is not an enterprise network");
        }
        stored::Profile* profile = saved_wifi_profile(net, c.ssid);
        // An existing saved profile for the SSID is reused and keeps its name. profile_name is
        // used only when a new profile is created, and it falls back to the SSID when empty.
        if (profile == nullptr) {
            profile = &add_wifi_profile(net, c.profile_name.empty() ? c.ssid : c.profile_name,
                                        c.ssid, true);
        }
        // Any earlier EAP settings on the profile are replaced as a whole.
        profile->eap = stored::Eap{method_name(c.method), c.identity, c.anonymous_identity,
                                   c.ca_certificate,      c.phase2,   c.client_certificate,
                                   c.private_key};
        profile->has_secret = true;
        activate(net, *profile);
        return {};
    });
}

}  // namespace os_actions::network
