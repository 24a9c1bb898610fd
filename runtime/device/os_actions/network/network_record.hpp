/*
 * Declares plain structs that mirror the network section of the device document, each with a
 * json_record overload that names the JSON key of every member. The state code reads the whole
 * section into Network with read_record and writes it back with write_record. A member therefore
 * needs a field entry in its json_record to get a JSON key. Each overload is picked by its
 * std::type_identity tag, and nested records such as Profile inside Network are described by their
 * own overload.
 */
#pragma once

// For the network implementation files only: the "network" section of the device document as
// records.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace mirn::os_actions::network::stored {

struct WifiDevice {
    std::string interface_name;
    std::optional<std::string> mac;
};

// One network the last Wi-Fi scan saw.
struct Scan {
    std::string ssid;
    // The Wi-Fi join code compares this with security_open and security_enterprise. Open needs no
    // password, and enterprise must be joined through connect_enterprise_wifi.
    std::uint8_t security = 0;
    // The scan list is sorted on this value, and signal_bars turns it into bars, where 75 and
    // above gives 3.
    std::uint8_t signal_percent = 0;
    std::uint32_t frequency_mhz = 0;
    std::optional<std::string> bssid;
    std::optional<std::string> captive_portal;  // the sign-in page of a portal network
    std::optional<std::string> psk_digest;      // set when the device knows the password
};

struct Ipv4 {
    std::string method;  // "auto", "manual" or another method the profile keeps
    // Kept as given. lease_of uses only the first address of a manual profile, and a non-empty dns
    // list overrides the DHCP servers even for an automatic profile.
    std::vector<std::string> addresses;
    std::optional<std::string> gateway;
    std::vector<std::string> dns;
};

// Written whole by connect_enterprise_wifi from the enterprise configuration; the password is not
// one of its fields.
struct Eap {
    std::string method;
    std::string identity;
    std::optional<std::string> anonymous_identity;
    std::string ca_certificate;
    std::optional<std::string> phase2;
    std::optional<std::string> client_certificate;
    std::optional<std::string> private_key;
};

struct Profile {
    // The key for every lookup, edit and forget. Profiles are searched in list order and the first
    // match is used.
    std::string uuid;
    std::string name;
    std::string type;  // "802-11-wireless", "802-3-ethernet", "gsm" ...
    // Set for Wi-Fi profiles. The join code matches a saved profile by this value, treating an
    // absent one as an empty string.
    std::optional<std::string> ssid;
    std::optional<std::string> apn;
    bool autoconnect = false;
    // When a saved Wi-Fi profile has this set to true, connect_wifi can join a secured network
    // without a new passphrase.
    std::optional<bool> has_secret;
    std::optional<Ipv4> ipv4;
    mirn::json::Value proxy;  // null, a URL, or something this system cannot read
    // metered and mac_policy are optional in the document, and settings_of reports either as 255
    // when absent.
    std::optional<std::uint8_t> metered;
    std::optional<std::uint8_t> mac_policy;
    std::optional<Eap> eap;
};

// wired_up needs present, enabled, cable and an active_profile all set. Forgetting the active
// profile clears active_profile.
struct Wired {
    bool present = false;
    std::optional<std::string> interface_name;
    std::optional<std::string> mac;
    bool enabled = false;
    bool cable = false;
    std::optional<std::string> active_profile;
};

// A DHCP lease stored per interface in Network::dhcp. lease_of copies it field by field into
// detail::Lease, a separate type with the same fields.
struct Lease {
    std::optional<std::string> address;
    std::optional<std::string> gateway;
    std::vector<std::string> dns;
};

struct HotspotClient {
    std::string name;
    std::string mac;
    std::optional<std::string> ip;
    std::optional<std::int16_t> signal_dbm;
};

struct Hotspot {
    // Cleared whenever a Wi-Fi profile is activated or Wi-Fi is turned off. While it is set, no
    // Wi-Fi profile counts as active.
    bool active = false;
    std::string ssid;
    std::uint8_t band = 0;
    bool password_set = false;
    std::vector<HotspotClient> clients;
};

struct Vpn {
    std::string name;
    std::string type;
    std::string gateway;
    bool active = false;
};

struct Network {
    // The radio counts as on only when wifi_enabled is set and airplane_mode is not; see
    // wifi_radio_on.
    bool wifi_enabled = false;
    bool airplane_mode = false;
    bool mobile_broadband_enabled = false;
    WifiDevice wifi_device;
    // The last scan. visible_network looks a network up here by SSID, taking the first match.
    std::vector<Scan> wifi_networks;
    std::vector<Profile> profiles;
    std::optional<std::string> active_wifi;  // the uuid of the Wi-Fi profile in use
    Wired wired;
    // The transparent comparator std::less<> lets find take a key that is not a std::string.
    std::map<std::string, Lease, std::less<>> dhcp;  // by interface name
    Hotspot hotspot;
    std::vector<Vpn> vpn;
};

inline auto json_record(std::type_identity<WifiDevice>) {
    using namespace mirn::json;
    // interface_name is stored under the key "interface", not the member name, and Wired does the
    // same.
    return record<WifiDevice>("WifiDevice", field("interface", &WifiDevice::interface_name),
                              field("mac", &WifiDevice::mac));
}

inline auto json_record(std::type_identity<Scan>) {
    using namespace mirn::json;
    using S = Scan;
    return record<S>("Scan", field("ssid", &S::ssid), field("security", &S::security),
                     field("signal_percent", &S::signal_percent),
                     field("frequency_mhz", &S::frequency_mhz), field("bssid", &S::bssid),
                     field("captive_portal", &S::captive_portal),
                     field("psk_digest", &S::psk_digest));
}

inline auto json_record(std::type_identity<Ipv4>) {
    using namespace mirn::json;
    return record<Ipv4>("Ipv4", field("method", &Ipv4::method),
                        field("addresses", &Ipv4::addresses), field("gateway", &Ipv4::gateway),
                        field("dns", &Ipv4::dns));
}

inline auto json_record(std::type_identity<Eap>) {
    using namespace mirn::json;
    return record<Eap>("Eap", field("method", &Eap::method), field("identity", &Eap::identity),
                       field("anonymous_identity", &Eap::anonymous_identity),
                       field("ca_certificate", &Eap::ca_certificate), field("phase2", &Eap::phase2),
                       field("client_certificate", &Eap::client_certificate),
                       field("private_key", &Eap::private_key));
}

inline auto json_record(std::type_identity<Profile>) {
    using namespace mirn::json;
    using P = Profile;
    // Among the Profile fields, only proxy has an or_value. Its value is the same empty Value that
    // the policy patch stores to clear a proxy.
    return record<P>("Profile", field("uuid", &P::uuid), field("name", &P::name),
                     field("type", &P::type), field("ssid", &P::ssid), field("apn", &P::apn),
                     field("autoconnect", &P::autoconnect), field("has_secret", &P::has_secret),
                     field("ipv4", &P::ipv4), field("proxy", &P::proxy).or_value(Value{}),
                     field("metered", &P::metered), field("mac_policy", &P::mac_policy),
                     field("eap", &P::eap));
}

inline auto json_record(std::type_identity<Wired>) {
    using namespace mirn::json;
    using W = Wired;
    return record<W>("Wired", field("present", &W::present), field("interface", &W::interface_name),
                     field("mac", &W::mac), field("enabled", &W::enabled),
                     field("cable", &W::cable), field("active_profile", &W::active_profile));
}

inline auto json_record(std::type_identity<Lease>) {
    using namespace mirn::json;
    return record<Lease>("Lease", field("address", &Lease::address),
                         field("gateway", &Lease::gateway), field("dns", &Lease::dns));
}

inline auto json_record(std::type_identity<HotspotClient>) {
    using namespace mirn::json;
    using C = HotspotClient;
    return record<C>("HotspotClient", field("name", &C::name), field("mac", &C::mac),
                     field("ip", &C::ip), field("signal_dbm", &C::signal_dbm));
}

inline auto json_record(std::type_identity<Hotspot>) {
    using namespace mirn::json;
    using H = Hotspot;
    return record<H>("Hotspot", field("active", &H::active), field("ssid", &H::ssid),
                     field("band", &H::band), field("password_set", &H::password_set),
                     field("clients", &H::clients).or_value({}));
}

inline auto json_record(std::type_identity<Vpn>) {
    using namespace mirn::json;
    return record<Vpn>("Vpn", field("name", &Vpn::name), field("type", &Vpn::type),
                       field("gateway", &Vpn::gateway), field("active", &Vpn::active));
}

inline auto json_record(std::type_identity<Network>) {
    using namespace mirn::json;
    using N = Network;
    // dhcp and vpn carry an or_value of an empty container, as hotspot clients do.
    return record<N>("Network", field("wifi_enabled", &N::wifi_enabled),
                     field("airplane_mode", &N::airplane_mode),
                     field("mobile_broadband_enabled", &N::mobile_broadband_enabled),
                     field("wifi_device", &N::wifi_device),
                     field("wifi_networks", &N::wifi_networks), field("profiles", &N::profiles),
                     field("active_wifi", &N::active_wifi), field("wired", &N::wired),
                     field("dhcp", &N::dhcp).or_value({}), field("hotspot", &N::hotspot),
                     field("vpn", &N::vpn).or_value({}));
}

}  // namespace mirn::os_actions::network::stored
