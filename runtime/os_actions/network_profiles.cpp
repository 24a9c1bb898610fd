#include <algorithm>

#include "os_actions/network.hpp"
#include "os_actions/network_state.hpp"
#include "uuid/uuid.hpp"

namespace os_actions::network {
namespace {

using os_actions::detail::change_device;
using os_actions::detail::fail;
using os_actions::detail::find_by;
using os_actions::detail::Json;
using os_actions::detail::optional_text;
using os_actions::detail::read_device;

std::expected<void, Error> check_ipv4(const Ipv4Settings& s) {
    if (!s.automatic && s.addresses.empty()) {
        return fail(ErrorKind::Invalid, "a manual IPv4 profile needs at least one address");
    }
    for (const std::string& address : s.addresses) {
        if (!detail::valid_ipv4_with_prefix(address)) {
            return fail(ErrorKind::Invalid,
                        "\"" + address + "\" is not an IPv4 address with a prefix length");
        }
    }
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
    return !apn.empty() && apn.size() <= 62 && std::all_of(apn.begin(), apn.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-';
    });
}

}  // namespace

std::expected<std::vector<SavedProfile>, Error> list_saved_network_profiles() {
    return read_device([](const Json& doc) -> std::expected<std::vector<SavedProfile>, Error> {
        std::vector<SavedProfile> profiles;
        for (const Json& p : doc.at("network").at("profiles")) {
            profiles.push_back(
                SavedProfile{p.at("name").get<std::string>(), p.at("uuid").get<std::string>(),
                             p.at("type").get<std::string>(), p.at("autoconnect").get<bool>()});
        }
        return profiles;
    });
}

std::expected<ProfileSettings, Error> connection_profile_settings(const std::string& uuid) {
    return read_device([&](const Json& doc) -> std::expected<ProfileSettings, Error> {
        const Json* p = find_by(doc.at("network").at("profiles"), "uuid", uuid);
        if (p == nullptr) return detail::unknown_profile(uuid);
        ProfileSettings settings;
        if (auto ipv4 = p->find("ipv4"); ipv4 != p->end()) {
            const std::string method = ipv4->at("method").get<std::string>();
            if (method == "auto" || method == "manual") {
                settings.ipv4 = Ipv4Settings{method == "auto",
                                             ipv4->at("addresses").get<std::vector<std::string>>(),
                                             optional_text(*ipv4, "gateway"),
                                             ipv4->at("dns").get<std::vector<std::string>>()};
            }
        }
        const Json& proxy = p->value("proxy", Json());
        if (proxy.is_null()) {
            settings.proxy = NoProxy{};
        } else if (proxy.is_string()) {
            settings.proxy = ProxyUrl{proxy.get<std::string>()};
        } else {
            settings.proxy = ProxyUnreadable{};
        }
        settings.metered = p->value("metered", std::uint8_t{255});
        settings.mac_policy = p->value("mac_policy", std::uint8_t{255});
        return settings;
    });
}

std::expected<void, Error> configure_ipv4(const std::string& uuid, const Ipv4Settings& settings) {
    if (auto checked = check_ipv4(settings); !checked) return checked;
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json* p = find_by(doc.at("network").at("profiles"), "uuid", uuid);
        if (p == nullptr) return detail::unknown_profile(uuid);
        const std::string type = p->at("type").get<std::string>();
        if (type != "802-11-wireless" && type != "802-3-ethernet") {
            return fail(ErrorKind::Invalid,
                        "IPv4 settings cannot be edited on a " + type + " profile");
        }
        (*p)["ipv4"] = {{"method", settings.automatic ? "auto" : "manual"},
                        {"addresses", settings.addresses},
                        {"gateway", os_actions::detail::text_or_null(settings.gateway)},
                        {"dns", settings.dns_servers}};
        return {};
    });
}

std::expected<void, Error> configure_connection_policy_patch(const std::string& uuid,
                                                             const ConnectionPolicyPatch& patch) {
    if (patch.metered && *patch.metered > metered_no) {
        return fail(ErrorKind::Invalid, "metered policy must be automatic, metered or unmetered");
    }
    if (patch.mac_policy && *patch.mac_policy > mac_stable) {
        return fail(ErrorKind::Invalid,
                    "Wi-Fi address policy must be permanent, random or stable per network");
    }
    if (patch.proxy && *patch.proxy && !valid_proxy_url(**patch.proxy)) {
        return fail(ErrorKind::Invalid,
                    "proxy \"" + **patch.proxy + "\" is not an http:// or https:// URL");
    }
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json* p = find_by(doc.at("network").at("profiles"), "uuid", uuid);
        if (p == nullptr) return detail::unknown_profile(uuid);
        if (patch.metered) (*p)["metered"] = *patch.metered;
        if (patch.mac_policy) (*p)["mac_policy"] = *patch.mac_policy;
        if (patch.proxy) (*p)["proxy"] = os_actions::detail::text_or_null(*patch.proxy);
        return {};
    });
}

std::expected<void, Error> set_network_autoconnect(const std::string& uuid, bool enabled) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json* p = find_by(doc.at("network").at("profiles"), "uuid", uuid);
        if (p == nullptr) return detail::unknown_profile(uuid);
        (*p)["autoconnect"] = enabled;
        return {};
    });
}

std::expected<void, Error> forget_network_profile(const std::string& uuid) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& net = doc.at("network");
        Json& profiles = net.at("profiles");
        const auto it = std::find_if(profiles.begin(), profiles.end(),
                                     [&](const Json& p) { return p.at("uuid") == uuid; });
        if (it == profiles.end()) return detail::unknown_profile(uuid);
        profiles.erase(it);
        // Forgetting the profile in use drops its connection.
        if (net.at("active_wifi") == uuid) net["active_wifi"] = nullptr;
        if (net.at("wired").at("active_profile") == uuid)
            net.at("wired")["active_profile"] = nullptr;
        return {};
    });
}

std::expected<void, Error> create_mobile_profile(const std::string& name, const std::string& apn) {
    if (name.empty()) return fail(ErrorKind::Invalid, "the mobile profile needs a name");
    if (!valid_apn(apn)) {
        return fail(ErrorKind::Invalid, "access point name \"" + apn +
                                            "\" must be 1 to 62 letters, digits, dots or hyphens");
    }
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        if (doc.at("modem").at("modems").empty()) {
            return fail(ErrorKind::Unavailable, "no mobile broadband modem is available");
        }
        doc.at("network")
            .at("profiles")
            .push_back({{"uuid", mirn::uuid::new_v4()},
                        {"name", name},
                        {"type", "gsm"},
                        {"apn", apn},
                        {"autoconnect", true},
                        {"proxy", nullptr},
                        {"metered", metered_yes},
                        {"mac_policy", mac_permanent}});
        return {};
    });
}

}  // namespace os_actions::network
