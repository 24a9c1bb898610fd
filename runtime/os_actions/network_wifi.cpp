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

using mirn::secret::SecretString;
using os_actions::detail::change_device;
using os_actions::detail::fail;
using os_actions::detail::Json;
using os_actions::detail::optional_text;
using os_actions::detail::read_device;

std::unexpected<Error> radio_off(const Json& net) {
    if (net.at("airplane_mode").get<bool>()) {
        return fail(ErrorKind::Unavailable, "airplane mode is on");
    }
    return fail(ErrorKind::Unavailable, "Wi-Fi is turned off");
}

Json* saved_wifi_profile(Json& net, const std::string& ssid) {
    for (Json& profile : net.at("profiles")) {
        if (profile.at("type") == "802-11-wireless" && profile.value("ssid", "") == ssid) {
            return &profile;
        }
    }
    return nullptr;
}

Json& add_wifi_profile(Json& net, const std::string& name, const std::string& ssid,
                       bool has_secret) {
    net.at("profiles")
        .push_back({{"uuid", mirn::uuid::new_v4()},
                    {"name", name},
                    {"type", "802-11-wireless"},
                    {"ssid", ssid},
                    {"autoconnect", true},
                    {"has_secret", has_secret},
                    {"ipv4",
                     {{"method", "auto"},
                      {"addresses", Json::array()},
                      {"gateway", nullptr},
                      {"dns", Json::array()}}},
                    {"proxy", nullptr},
                    {"metered", metered_automatic},
                    {"mac_policy", mac_stable}});
    return net.at("profiles").back();
}

void activate(Json& net, const Json& profile) {
    net["active_wifi"] = profile.at("uuid");
    // The radio cannot be a hotspot and a client at once.
    net.at("hotspot")["active"] = false;
}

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

std::expected<std::vector<WifiNetwork>, Error> list_wifi_networks() {
    return read_device([](const Json& doc) -> std::expected<std::vector<WifiNetwork>, Error> {
        const Json& net = doc.at("network");
        if (!detail::wifi_radio_on(net)) return radio_off(net);
        const Json* active = detail::active_wifi_profile(net);
        std::vector<WifiNetwork> networks;
        for (const Json& scan : net.at("wifi_networks")) {
            WifiNetwork n;
            n.ssid = scan.at("ssid").get<std::string>();
            n.security = scan.at("security").get<std::uint8_t>();
            n.secured = n.security != security_open;
            n.connected = active != nullptr && active->value("ssid", "") == n.ssid;
            n.strength_percent = scan.at("signal_percent").get<std::uint8_t>();
            n.signal = detail::signal_bars(n.strength_percent);
            n.frequency_mhz = scan.at("frequency_mhz").get<std::uint32_t>();
            networks.push_back(std::move(n));
        }
        // Strongest first, as a scan list reads.
        std::stable_sort(networks.begin(), networks.end(), [](const auto& a, const auto& b) {
            return a.strength_percent > b.strength_percent;
        });
        return networks;
    });
}

std::expected<bool, Error> get_wifi() {
    return read_device([](const Json& doc) -> std::expected<bool, Error> {
        return doc.at("network").at("wifi_enabled").get<bool>();
    });
}

std::expected<void, Error> set_wifi(bool enabled) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& net = doc.at("network");
        if (enabled && net.at("airplane_mode").get<bool>()) {
            return fail(ErrorKind::Unavailable, "airplane mode is on");
        }
        net["wifi_enabled"] = enabled;
        if (!enabled) net.at("hotspot")["active"] = false;
        return {};
    });
}

std::expected<void, Error> connect_wifi(const std::string& ssid,
                                        const std::optional<SecretString>& passphrase) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& net = doc.at("network");
        if (!detail::wifi_radio_on(net)) return radio_off(net);
        const Json* scan = detail::visible_network(net, ssid);
        if (scan == nullptr) {
            return fail(ErrorKind::NotFound, "Wi-Fi network \"" + ssid + "\" is not in range");
        }
        const auto security = scan->at("security").get<std::uint8_t>();
        if (security == security_enterprise) {
            return fail(
                ErrorKind::Invalid,
                "\"" + ssid + "\" uses enterprise sign-in; set it up as an enterprise network");
        }
        Json* profile = saved_wifi_profile(net, ssid);
        const bool given = passphrase.has_value() && !passphrase->empty();
        if (security != security_open) {
            if (given) {
                if (passphrase->size() < 8 || passphrase->size() > 63) {
                    return fail(ErrorKind::Invalid,
                                "the password for \"" + ssid + "\" must be 8 to 63 characters");
                }
                if (auto digest = optional_text(*scan, "psk_digest");
                    digest && !sim_device::secret_matches(*digest, *passphrase)) {
                    return fail(ErrorKind::Failed,
                                "the password for \"" + ssid + "\" was not accepted");
                }
            } else if (profile == nullptr || !profile->value("has_secret", false)) {
                return fail(ErrorKind::Invalid, "a password is required to join \"" + ssid + "\"");
            }
        }
        if (profile == nullptr) {
            profile = &add_wifi_profile(net, ssid, ssid, security != security_open);
        } else if (given) {
            (*profile)["has_secret"] = true;
        }
        activate(net, *profile);
        return {};
    });
}

std::expected<void, Error> connect_enterprise_wifi(const EnterpriseWifiConfiguration& c,
                                                   const SecretString& password) {
    if (auto checked = check_enterprise(c, password); !checked) return checked;
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& net = doc.at("network");
        if (!detail::wifi_radio_on(net)) return radio_off(net);
        const Json* scan = detail::visible_network(net, c.ssid);
        if (scan == nullptr) {
            return fail(ErrorKind::NotFound, "Wi-Fi network \"" + c.ssid + "\" is not in range");
        }
        if (scan->at("security").get<std::uint8_t>() != security_enterprise) {
            return fail(ErrorKind::Invalid, "\"" + c.ssid + "\" is not an enterprise network");
        }
        Json* profile = saved_wifi_profile(net, c.ssid);
        if (profile == nullptr) {
            profile = &add_wifi_profile(net, c.profile_name.empty() ? c.ssid : c.profile_name,
                                        c.ssid, true);
        }
        (*profile)["eap"] = {
            {"method", method_name(c.method)},
            {"identity", c.identity},
            {"anonymous_identity", os_actions::detail::text_or_null(c.anonymous_identity)},
            {"ca_certificate", c.ca_certificate},
            {"phase2", os_actions::detail::text_or_null(c.phase2)},
            {"client_certificate", os_actions::detail::text_or_null(c.client_certificate)},
            {"private_key", os_actions::detail::text_or_null(c.private_key)}};
        (*profile)["has_secret"] = true;
        activate(net, *profile);
        return {};
    });
}

}  // namespace os_actions::network
