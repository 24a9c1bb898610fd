// What NetworkManager and ModemManager say, and which part of the Network page's reading each
// announcement makes stale: a busy network's chatter and a mock's log of its own calls cost no
// reading, and a change costs only the part it touches.
#include "panes/network/network_announcements.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings::panes::network {
namespace {

using mirn::os_actions::ServiceSignal;
namespace part = reading_part;

// The name serves both as the service and as the manager's own interface, so `properties(kNm,
// ...)` stands for a change to the manager object itself, such as its radio switch or active
// connections.
constexpr const char* kNm = "org.freedesktop.NetworkManager";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// Builds a PropertiesChanged announcement whose `changed_interface` names the object kind that
// changed and whose `properties` list what changed on it; the path stays empty unless a test sets
// it.
ServiceSignal properties(std::string interface, std::vector<std::string> names,
                         std::string service = kNm) {
    ServiceSignal signal;
    signal.service = std::move(service);
    signal.interface = kProperties;
    signal.member = "PropertiesChanged";
    signal.changed_interface = std::move(interface);
    signal.properties = std::move(names);
    return signal;
}

// Builds a plain signal known only by interface and member, with no property list, as for an added
// access point or a saved profile.
ServiceSignal member(std::string interface, std::string name, std::string service = kNm) {
    ServiceSignal signal;
    signal.service = std::move(service);
    signal.interface = std::move(interface);
    signal.member = std::move(name);
    return signal;
}

// Each row pairs one announcement with the reading parts it should mark stale, so a wrong
// classification names its row in the failure.
TEST(NetworkAnnouncements, EachChangeCostsThePartItTouchesAndChatterNothing) {
    // Only `owner_changed` and the service are set, with no interface or member, so the classifier
    // must decide on the ownership flag alone.
    ServiceSignal gone;
    gone.service = kNm;
    gone.owner_changed = true;
    struct Case {
        const char* name;
        ServiceSignal signal;
        ReadingParts parts;
    };
    // A part set of 0 means the announcement costs no reading at all, as for a scan ending,
    // traffic counters or a modem's signal quality.
    const Case cases[] = {
        {"the service started or stopped", gone, kWholeReading},
        {"a mock logs the call a reading made",
         member("org.freedesktop.DBus.Mock", "MethodCalled"), 0},
        // Only that access point is read again, for its strength alone.
        {"a strength", properties("org.freedesktop.NetworkManager.AccessPoint", {"Strength"}),
         part::kStrengths},
        {"a strength and a name",
         properties("org.freedesktop.NetworkManager.AccessPoint", {"Strength", "Ssid"}),
         part::kWifiList},
        {"an access point seen again",
         properties("org.freedesktop.NetworkManager.AccessPoint", {"LastSeen"}), 0},
        {"traffic counters",
         properties("org.freedesktop.NetworkManager.Device.Statistics", {"RxBytes", "TxBytes"}),
         0},
        {"a scan ended", properties("org.freedesktop.NetworkManager.Device.Wireless", {"LastScan"}),
         0},
        {"networks came and went",
         member("org.freedesktop.NetworkManager.Device.Wireless", "AccessPointAdded"),
         part::kWifiList},
        {"the radio turned off", properties(kNm, {"WirelessEnabled"}),
         part::kLinks | part::kWifiList},
        {"a connection came up", properties(kNm, {"ActiveConnections"}),
         part::kLinks | part::kWifiList | part::kVpn},
        {"a profile saved", member("org.freedesktop.NetworkManager.Settings", "NewConnection"),
         part::kProfiles | part::kVpn},
        {"a profile changed",
         member("org.freedesktop.NetworkManager.Settings.Connection", "Updated"),
         part::kProfiles | part::kVpn},
        {"a modem's signal quality",
         properties("org.freedesktop.ModemManager1.Modem", {"SignalQuality"},
                    "org.freedesktop.ModemManager1"),
         0},
        {"a modem enabled",
         properties("org.freedesktop.ModemManager1.Modem", {"State"},
                    "org.freedesktop.ModemManager1"),
         part::kLinks},
    };
    // `<< c.name` attaches the row's description to a failed expectation, so the failing case is
    // identified without a loop index.
    for (const Case& c : cases) {
        EXPECT_EQ(network_announcement(c.signal), c.parts) << c.name;
    }
}

// The access points whose strength moved are kept for the reading that follows, each once.
TEST(NetworkAnnouncements, AStrengthNamesItsAccessPoint) {
    // The collection is shared: the interest returned below writes the paths into it, and the test
    // reads them back through `take`.
    auto strengths = std::make_shared<StrengthChanges>();
    const ReadingInterest interest = network_interest(strengths);
    // "/ap/1" comes twice, yet each announcement still costs kStrengths; only the collection
    // removes the repeat.
    for (const char* path : {"/ap/1", "/ap/2", "/ap/1"}) {
        ServiceSignal signal = properties("org.freedesktop.NetworkManager.AccessPoint", {"Strength"});
        signal.path = path;
        EXPECT_EQ(interest(signal), part::kStrengths);
    }
    // An Ssid change costs the Wi-Fi list rather than strengths, and its path is not kept: the
    // `take` below returns just the two strength paths.
    EXPECT_EQ(interest(properties("org.freedesktop.NetworkManager.AccessPoint", {"Ssid"})),
              part::kWifiList);
    // Paths come back in the order first seen, so "/ap/1", then "/ap/2".
    EXPECT_EQ(strengths->take(), (std::vector<std::string>{"/ap/1", "/ap/2"}));
    // `take` empties the collection, so a reading that follows finds nothing left over.
    EXPECT_TRUE(strengths->take().empty());
}

}  // namespace
}  // namespace settings::panes::network
