/*
 * Decides, for each NetworkManager or ModemManager bus signal, which parts of the Network page's
 * reading it makes stale, as a set of reading_part bits where zero means nothing.
 * network_announcement uses ModemManager's rules by bus name and NetworkManager's for every other
 * service, and a service owner change marks the whole reading. network_interest wraps it for the
 * page: when a signal is a strength-only change, it records the access point's object path in a
 * shared StrengthChanges, which the watch's thread fills and the pane drains with take().
 */
#include "panes/network/network_announcements.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace settings::panes::network {
namespace {

namespace part = reading_part;
using mirn::os_actions::ServiceSignal;

constexpr std::string_view kNm = "org.freedesktop.NetworkManager";
constexpr std::string_view kModemManager = "org.freedesktop.ModemManager1";

bool starts_with(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

template <std::size_t N>
bool names_any(const ServiceSignal& signal, const std::array<std::string_view, N>& names) {
    return std::ranges::any_of(signal.properties, [&](const std::string& property) {
        return std::ranges::find(names, property) != names.end();
    });
}

// A property change of one of NetworkManager's objects, by the interface it names.
ReadingParts nm_properties(const ServiceSignal& signal) {
    const std::string_view interface = signal.changed_interface;
    // What makes a network in range: its name, its security and its bars.
    if (interface == "org.freedesktop.NetworkManager.AccessPoint") {
        static constexpr std::array<std::string_view, 4> kShown = {"Ssid", "Flags", "WpaFlags",
                                                                   "RsnFlags"};
        static constexpr std::array<std::string_view, 1> kStrength = {"Strength"};
        // A change that also touches what is shown rereads the whole list without setting
        // kStrengths, so that access point is not recorded: {"Strength", "Ssid"} gives kWifiList
        // alone, and {"Strength"} gives kStrengths alone.
        if (names_any(signal, kShown)) return part::kWifiList;
        // The strength moves all the time: only that access point is read again.
        return names_any(signal, kStrength) ? part::kStrengths : 0;
    }
    // Matched before the general Device rule below, so the wireless interface's properties are
    // judged only by this list.
    if (interface == "org.freedesktop.NetworkManager.Device.Wireless") {
        static constexpr std::array<std::string_view, 2> kShown = {"AccessPoints",
                                                                   "ActiveAccessPoint"};
        return names_any(signal, kShown) ? part::kWifiList : 0;
    }
    // Traffic counters change all the time and are not shown.
    if (interface == "org.freedesktop.NetworkManager.Device.Statistics") return 0;
    // The base Device interface and every Device.* one, such as a wired device's, land here;
    // Statistics has already returned above.
    if (interface == "org.freedesktop.NetworkManager.Device" ||
        starts_with(interface, "org.freedesktop.NetworkManager.Device.")) {
        static constexpr std::array<std::string_view, 6> kShown = {
            "State", "ActiveConnection", "Carrier", "Managed", "Autoconnect", "Ip4Config"};
        return names_any(signal, kShown) ? part::kLinks | part::kWifiList | part::kVpn : 0;
    }
    if (interface == "org.freedesktop.NetworkManager.Connection.Active" ||
        interface == "org.freedesktop.NetworkManager.VPN.Connection") {
        return part::kWifiList | part::kLinks | part::kVpn;
    }
    if (interface == "org.freedesktop.NetworkManager.Settings" ||
        interface == "org.freedesktop.NetworkManager.Settings.Connection") {
        return part::kProfiles | part::kVpn;
    }
    if (interface == "org.freedesktop.NetworkManager.IP4Config") return part::kLinks;
    if (interface == kNm) {
        static constexpr std::array<std::string_view, 4> kLinkNames = {
            "WirelessEnabled", "WirelessHardwareEnabled", "WwanEnabled", "Connectivity"};
        static constexpr std::array<std::string_view, 6> kJoinedNames = {
            "ActiveConnections", "PrimaryConnection", "Devices",
            "AllDevices",        "State",             "NetworkingEnabled"};
        ReadingParts parts = 0;
        // Both lists may match and their parts are joined: Connectivity alone gives links and the
        // Wi-Fi list, and State adds the VPN part.
        if (names_any(signal, kLinkNames)) parts |= part::kLinks | part::kWifiList;
        if (names_any(signal, kJoinedNames)) parts |= part::kLinks | part::kWifiList | part::kVpn;
        return parts;
    }
    return 0;
}

// Routes by interface, then by member. PropertiesChanged goes on to nm_properties by the interface
// it names; any other interface or member, such as a mock's call log, reads nothing again.
ReadingParts network_manager(const ServiceSignal& signal) {
    const std::string_view member = signal.member;
    if (signal.interface == "org.freedesktop.DBus.Properties") {
        return member == "PropertiesChanged" ? nm_properties(signal) : 0;
    }
    if (signal.interface == "org.freedesktop.NetworkManager.Settings") {
        return member == "NewConnection" || member == "ConnectionRemoved"
                   ? part::kProfiles | part::kVpn
                   : 0;
    }
    if (signal.interface == "org.freedesktop.NetworkManager.Settings.Connection") {
        return member == "Updated" || member == "Removed" ? part::kProfiles | part::kVpn : 0;
    }
    if (signal.interface == "org.freedesktop.NetworkManager.Device.Wireless") {
        return member == "AccessPointAdded" || member == "AccessPointRemoved" ? part::kWifiList
                                                                              : 0;
    }
    if (signal.interface == kNm) {
        return member == "DeviceAdded" || member == "DeviceRemoved" || member == "StateChanged"
                   ? part::kLinks | part::kWifiList | part::kVpn
                   : 0;
    }
    if (signal.interface == "org.freedesktop.NetworkManager.Device") {
        return member == "StateChanged" ? part::kLinks | part::kWifiList | part::kVpn : 0;
    }
    if (signal.interface == "org.freedesktop.NetworkManager.Connection.Active" ||
        signal.interface == "org.freedesktop.NetworkManager.VPN.Connection") {
        return member == "StateChanged" || member == "VpnStateChanged"
                   ? part::kWifiList | part::kLinks | part::kVpn
                   : 0;
    }
    return 0;
}

// The modem's radio: whether it is there, enabled and unlocked. Its signal quality and access
// technology change all the time and are not shown.
ReadingParts modem_manager(const ServiceSignal& signal) {
    // A modem object added or removed through the object manager rereads the links.
    if (signal.interface == "org.freedesktop.DBus.ObjectManager") {
        return signal.member == "InterfacesAdded" || signal.member == "InterfacesRemoved"
                   ? part::kLinks
                   : 0;
    }
    if (signal.interface != "org.freedesktop.DBus.Properties" ||
        signal.member != "PropertiesChanged") {
        return 0;
    }
    static constexpr std::array<std::string_view, 5> kShown = {"State", "PowerState",
                                                               "UnlockRequired", "Sim", "Sims"};
    return names_any(signal, kShown) ? part::kLinks : 0;
}

}  // namespace

ReadingParts network_announcement(const ServiceSignal& signal) {
    // A service appearing on or leaving the bus makes every part stale.
    if (signal.owner_changed) return kWholeReading;
    // Any signal not from ModemManager's bus name is judged by NetworkManager's rules.
    if (signal.service == kModemManager) return modem_manager(signal);
    return network_manager(signal);
}

void StrengthChanges::heard(const std::string& access_point) {
    std::lock_guard guard(lock_);
    // The linear search keeps each access point once, in the order first heard.
    if (std::ranges::find(heard_, access_point) == heard_.end()) heard_.push_back(access_point);
}

std::vector<std::string> StrengthChanges::take() {
    std::lock_guard guard(lock_);
    // Swaps the list for an empty one under the lock, so each heard path is handed over by exactly
    // one take.
    return std::exchange(heard_, {});
}

ReadingInterest network_interest(std::shared_ptr<StrengthChanges> strengths) {
    return [strengths = std::move(strengths)](const ServiceSignal& signal) {
        const ReadingParts parts = network_announcement(signal);
        // The signal's object path is recorded only when kStrengths is set, that is, for a
        // strength-only access point change.
        if ((parts & part::kStrengths) != 0) strengths->heard(signal.path);
        return parts;
    };
}

}  // namespace settings::panes::network
