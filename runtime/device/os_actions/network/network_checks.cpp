/*
 * Checks network settings before they reach a backend: IPv4 settings, proxy URLs, access point
 * names, enterprise Wi-Fi setups, policy patches and Wi-Fi passwords for each security type. Each
 * check stops at its first problem and returns an Invalid error carrying the message shown to the
 * person, or returns an empty success. File checks look at the local filesystem, so certificate
 * and key paths must be readable by this process. The two public functions at the end forward to
 * check_passphrase and check_enterprise.
 */
#include "os_actions/network/network_checks.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "os_actions/device_access.hpp"
#include "os_actions/network/network_state.hpp"

namespace mirn::os_actions::network::detail {
namespace {

using mirn::os_actions::detail::fail;
using mirn::secret::SecretString;

// Requires an absolute path, then a regular file this process can read. The error_code overload
// keeps a missing or unreachable path from throwing; such a path gives false and the Invalid
// error.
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

}  // namespace

std::expected<void, Error> check_ipv4(const Ipv4Settings& s) {
    // Addresses are required only for manual profiles. Any addresses listed on an automatic one
    // are still checked below.
    if (!s.automatic && s.addresses.empty()) {
        return fail(ErrorKind::Invalid, "a manual IPv4 profile needs at least one address");
    }
    for (const std::string& address : s.addresses) {
        if (!detail::valid_ipv4_with_prefix(address)) {
            return fail(ErrorKind::Invalid,
                        "\"" + address + "\" is not an IPv4 address with a prefix length");
        }
    }
    // The gateway uses the IPv4 rule, while DNS servers go through valid_ip rather than
    // valid_ipv4.
    if (s.gateway && !detail::valid_ipv4(*s.gateway)) {
        return fail(ErrorKind::Invalid, "\"" + *s.gateway + "\" is not an IPv4 gateway address");
    }
    for (const std::string& server : s.dns_servers) {
        if (!detail::valid_ip(server)) {
            return fail(ErrorKind::Invalid, "\"" + server + "\" is not a DNS server address");
        }
    }
    return {};
}

bool valid_proxy_url(const std::string& url) {
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix = scheme;
        if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0 &&
            url.find_first_of(" \t\r\n") == std::string::npos) {
            return true;
        }
    }
    return false;
}

bool valid_apn(const std::string& apn) {
    // The explicit ASCII ranges keep the accepted set fixed, with no dependence on locale.
    return !apn.empty() && apn.size() <= 62 && std::all_of(apn.begin(), apn.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-';
    });
}

std::expected<void, Error> check_enterprise(const EnterpriseWifiConfiguration& c,
                                            const SecretString& password) {
    // Checks run in this order and stop at the first failure, so an empty SSID is reported even
    // when the CA path is bad too.
    if (c.ssid.empty()) return fail(ErrorKind::Invalid, "enterprise Wi-Fi needs a network name");
    if (c.identity.empty()) {
        return fail(ErrorKind::Invalid, "enterprise Wi-Fi needs a username or identity");
    }
    if (c.ca_certificate.empty()) {
        return fail(ErrorKind::Invalid,
                    "a CA certificate is required: server certificate validation is mandatory");
    }
    if (auto ca = readable_file("CA certificate", c.ca_certificate); !ca) return ca;
    // EAP-TLS returns here, before the password and phase2 checks, so a TLS setup with an empty
    // password passes.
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
        // Example: PEAP with "pap" fails, while TTLS with "pap" passes. An absent phase2 is not
        // checked at all.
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

// A value outside the three enumerators falls out of the switch and is named "peap", the same as
// Peap.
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

std::expected<void, Error> check_policy_patch(const ConnectionPolicyPatch& patch) {
    // The bounds rely on metered_no and mac_stable being the highest values (2), so 3 and above
    // are refused.
    if (patch.metered && *patch.metered > metered_no) {
        return fail(ErrorKind::Invalid, "metered policy must be automatic, metered or unmetered");
    }
    if (patch.mac_policy && *patch.mac_policy > mac_stable) {
        return fail(ErrorKind::Invalid,
                    "Wi-Fi address policy must be permanent, random or stable per network");
    }
    // An outer optional holding a URL is validated. An outer optional holding none means removing
    // the proxy and needs no check.
    if (patch.proxy && *patch.proxy && !valid_proxy_url(**patch.proxy)) {
        return fail(ErrorKind::Invalid,
                    "proxy \"" + **patch.proxy + "\" is not an http:// or https:// URL");
    }
    return {};
}

std::expected<void, Error> check_mobile_profile(const std::string& name, const std::string& apn) {
    if (name.empty()) return fail(ErrorKind::Invalid, "the mobile profile needs a name");
    if (!valid_apn(apn)) {
        return fail(ErrorKind::Invalid, "access point name \"" + apn +
                                            "\" must be 1 to 62 letters, digits, dots or hyphens");
    }
    return {};
}

bool wep_key_is_raw(std::string_view key) {
    const bool hex = std::all_of(key.begin(), key.end(),
                                 [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    // Lengths 5 and 13 count as raw whatever the characters are. Lengths 10 and 26 count only when
    // every character is hex: "0123456789" is raw, but "passphrase" (10 characters, not hex) is
    // not.
    return key.size() == 5 || key.size() == 13 || (hex && (key.size() == 10 || key.size() == 26));
}

std::expected<void, Error> check_passphrase(const std::string& ssid, std::uint8_t security,
                                            const SecretString& passphrase) {
    const std::string_view text = passphrase.view();
    switch (security) {
        case security_wpa_psk: {
            // NetworkManager counts bytes; 64 of them are the raw key, in hexadecimal.
            const bool raw_key =
                text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
                    return std::isxdigit(static_cast<unsigned char>(c));
                });
            // Example: 7 bytes fails and 63 passes; 64 passes only when every byte is a hex digit.
            if ((text.size() >= 8 && text.size() <= 63) || raw_key) return {};
            return fail(ErrorKind::Invalid,
                        "the password for \"" + ssid +
                            "\" must be 8 to 63 characters, or 64 hexadecimal digits");
        }
        case security_sae:
            // WPA3's handshake takes a password of any length.
            if (!text.empty()) return {};
            return fail(ErrorKind::Invalid, "the password for \"" + ssid + "\" is empty");
        case security_wep:
            // Any key of 1 to 64 bytes passes; wep_key_is_raw is not consulted here.
            if (!text.empty() && text.size() <= 64) return {};
            return fail(ErrorKind::Invalid,
                        "the key for \"" + ssid + "\" must be 1 to 64 characters");
        // Any other value, including open, enterprise or undefined values such as 9, passes.
        default:
            // An open network takes no password; an enterprise one signs in with its own form.
            return {};
    }
}

}  // namespace mirn::os_actions::network::detail

namespace mirn::os_actions::network {

// Both public checks return the detail result unchanged, messages included.
std::expected<void, Error> check_wifi_passphrase(const std::string& ssid, std::uint8_t security,
                                                 const mirn::secret::SecretString& passphrase) {
    return detail::check_passphrase(ssid, security, passphrase);
}

std::expected<void, Error> check_enterprise_wifi(const EnterpriseWifiConfiguration& configuration,
                                                 const mirn::secret::SecretString& password) {
    return detail::check_enterprise(configuration, password);
}

}  // namespace mirn::os_actions::network
