// The Network section of the real program on the machine's own services, without a simulated
// device: NetworkManager is a mock on a system bus of the test's own.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "collaboration/sealed_wifi_store.hpp"
#include "json/json.hpp"
#include "mirn_user_identity_testing/issuer.hpp"
#include "shared/bus_calls.hpp"
#include "shared/fake_rfkill.hpp"
#include "shared/mock_nm_joins.hpp"
#include "shared/mock_system_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "user_identity/device_box.hpp"
#include "user_identity/persist.hpp"

namespace settings {
namespace {

using mirn::testing::MockSystemBus;
using nlohmann::json;

// A node's text member; empty when it has none or it is null.
std::string text_of(const json& node, const char* key) {
    return node.contains(key) && node[key].is_string() ? node[key].get<std::string>()
                                                       : std::string();
}

constexpr const char* kNetworkOnTheSystem = "settings.section:network";
constexpr const char* kNm = "org.freedesktop.NetworkManager";
constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
constexpr std::uint32_t kPsk = 0x100;

class NetworkOnTheSystem : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(bus_.address().empty()) << bus_.error(); }

    // NetworkManager with one Wi-Fi adapter that sees three networks, one of them saved.
    void start_networkmanager() {
        ASSERT_TRUE(bus_.start_mock(MockSystemBus::kNetworkManager, kNm)) << bus_.error();
        wifi_ =
            mock("AddWiFiDevice", std::string("wlan0"), std::string("wlan0"), std::uint32_t{30});
        for (auto [name, ssid, strength, security] :
             {std::tuple{"kiosk", "Kiosk Open", 70, 0U}, std::tuple{"loft", "Loft 5G", 60, kPsk},
              std::tuple{"attic", "Attic", 40, kPsk}}) {
            access_points_.push_back(mock("AddAccessPoint", wifi_, std::string(name),
                                          std::string(ssid), std::string("02:00:00:00:00:01"),
                                          std::uint32_t{2}, std::uint32_t{5180},
                                          std::uint32_t{54000},
                                          static_cast<std::uint8_t>(strength), security));
        }
        attic_ = mock("AddWiFiConnection", wifi_, std::string("attic"), std::string("Attic"),
                      std::string("wpa-psk"));
    }

    void launch(const std::vector<std::string>& extra_env = {}) {
        std::vector<std::string> env = {"MIRN_DEVICE_STATE=",
                                        "DBUS_SYSTEM_BUS_ADDRESS=" + bus_.address()};
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20), env)) << app_.error();
        ASSERT_EQ(run(kNetworkOnTheSystem, "open")["state"], "completed");
    }

    template <class... Args>
    std::string mock(const std::string& method, const Args&... args) {
        auto nm = bus_.proxy(kNm, "/org/freedesktop");
        auto call = nm->createMethodCall(MockSystemBus::kMock, method);
        (call << ... << args);
        auto reply = nm->callMethod(call);
        std::string path;
        reply >> path;
        return path;
    }

    bool wireless_enabled() {
        const sdbus::Variant value =
            bus_.proxy(kNm, kManagerPath)->getProperty("WirelessEnabled").onInterface(kNm);
        return value.get<bool>();
    }
    std::size_t calls(const std::string& method) {
        return bus_.calls(kNm, kManagerPath, method).size();
    }
    json run(const std::string& resource, const std::string& action,
             const std::string& args = "{}") {
        return testing::finished(app_, testing::invoke(app_, resource, action, args));
    }
    json activate(const std::string& id, const std::string& action = "click",
                  const std::string& value = {}) {
        return testing::finished(app_, testing::activate(app_, id, action, value));
    }
    bool shows(const std::string& text) { return testing::shows_soon(app_, text); }

    // This laptop (the device the program runs on, its key under `root`) and a tablet, both
    // certified by the person's identity "me".
    struct CertifiedDevices {
        mirn::user_identity::testing::KeyPair laptop;
        mirn::user_identity::testing::KeyPair tablet;
        std::filesystem::path identities;
    };
    CertifiedDevices certify_laptop_and_tablet(const std::filesystem::path& root) {
        namespace identity = mirn::user_identity;
        const identity::testing::Issuer issuer;
        CertifiedDevices devices{identity::testing::KeyPair::from_seed(21),
                                 identity::testing::KeyPair::from_seed(22),
                                 app_.home() / "data/mirn/identities"};
        std::string key = "[";
        for (std::size_t i = 0; i < issuer.public_key().size(); ++i) {
            key += (i ? "," : "") + std::to_string(issuer.public_key()[i]);
        }
        testing::write_text(devices.identities / "identities.json",
                            R"([{"id":"me","label":"Me","public_key":)" + key +
                                R"(],"threshold":1,"shares":1,"active":true,"protection":1}])");
        testing::write_text(devices.identities / "fleets/me.json",
                            mirn::json::write(identity::StoredFleet{
                                1, "me",
                                {issuer.cert(devices.laptop.public_key, "Laptop"),
                                 issuer.cert(devices.tablet.public_key, "Tablet")},
                                {}}));
        testing::write_text(root / "device-private/keypair.bin",
                            std::string(devices.laptop.secret.begin(), devices.laptop.secret.end()));
        return devices;
    }

    MockSystemBus bus_;
    testing::RunningApp app_;
    std::string wifi_;
    std::string attic_;
    // Kiosk Open, Loft 5G, Attic.
    std::vector<std::string> access_points_;
};

TEST_F(NetworkOnTheSystem, ThePageListsTheServicesNetworksAndNothingInvented) {
    start_networkmanager();
    launch();
    for (const char* text : {"Kiosk Open", "Loft 5G", "Attic"}) EXPECT_TRUE(shows(text)) << text;
    const std::string tree = testing::accessibility(app_).dump();
    for (const char* invented :
         {"Harbour Lab", "Flat 4B", "DIRECT-7F-Office LaserJet", "Office WireGuard"}) {
        EXPECT_EQ(tree.find(invented), std::string::npos) << invented;
    }
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-networkmanager"));
}

TEST_F(NetworkOnTheSystem, TheWifiSwitchTurnsTheServicesRadio) {
    start_networkmanager();
    launch();
    ASSERT_TRUE(shows("Attic"));
    EXPECT_EQ(activate("network.wifi")["state"], "completed");
    EXPECT_TRUE(testing::becomes([&] { return !wireless_enabled(); }));
    EXPECT_TRUE(shows("Wi-Fi is off"));
    EXPECT_EQ(activate("network.wifi")["state"], "completed");
    EXPECT_TRUE(testing::becomes([&] { return wireless_enabled(); }));
}

// While the page is open, what NetworkManager announces reaches it without anyone asking: the
// radio turned off by another program, then the service gone, then back.
TEST_F(NetworkOnTheSystem, ThePageFollowsTheServiceWhileItIsOpen) {
    start_networkmanager();
    launch();
    ASSERT_TRUE(shows("Attic"));
    auto wifi_checked = [&] {
        const json wifi = testing::node_with_id(testing::accessibility(app_), "network.wifi");
        return wifi.is_object() && wifi["states"].value("checked", false);
    };
    ASSERT_TRUE(wifi_checked());

    bus_.proxy(kNm, kManagerPath)->setProperty("WirelessEnabled").onInterface(kNm).toValue(false);
    EXPECT_TRUE(testing::becomes([&] { return !wifi_checked(); }));
    EXPECT_TRUE(shows("Wi-Fi is off"));
    EXPECT_EQ(calls("Enable"), 0U);

    ASSERT_TRUE(bus_.stop_mock(kNm)) << bus_.error();
    EXPECT_TRUE(shows("NetworkManager is not running on this system"))
        << testing::accessibility(app_).dump();
    const json gone = testing::accessibility(app_);
    EXPECT_FALSE(testing::tree_shows(gone, "Connected to the internet"));
    EXPECT_FALSE(testing::tree_shows(gone, "Kiosk Open"));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-service-gone"));

    start_networkmanager();
    EXPECT_TRUE(shows("Loft 5G"));
    EXPECT_TRUE(testing::becomes([&] { return wifi_checked(); }));
}

// An open page that nobody touches, beside a NetworkManager that talks as a machine's does:
// signal strengths moving within their bars, traffic counters, scans. The page reads nothing for
// the mock's log of the calls its own reading made, reads only the networks for a strength,
// never the saved profiles.
TEST_F(NetworkOnTheSystem, AnIdlePageReadsOnlyWhatTheServiceSaysChanged) {
    using namespace std::chrono_literals;
    start_networkmanager();
    mirn::testing::BusCalls calls(bus_.address(), kNm);
    ASSERT_TRUE(calls.started());
    // Connections made to the bus: each begins with Hello.
    mirn::testing::BusCalls connections(bus_.address(), "org.freedesktop.DBus");
    ASSERT_TRUE(connections.started());
    launch();
    ASSERT_TRUE(shows("Attic"));
    // The first reading, and whatever it set off, is over.
    std::this_thread::sleep_for(2s);
    calls.reset();

    std::this_thread::sleep_for(3s);
    const std::size_t silent = calls.count();
    EXPECT_LE(silent, 2u) << "calls while the service said nothing";

    using Props = std::map<std::string, sdbus::Variant>;
    // The test's own changes go over one connection, made before counting.
    auto nm_objects = bus_.proxy(kNm, "/org/freedesktop");
    const auto update = [&](const std::string& path, const std::string& interface, Props props) {
        auto object = sdbus::createProxy(*nm_objects.connection, kNm, path);
        object->callMethod("UpdateProperties")
            .onInterface(MockSystemBus::kMock)
            .withArguments(interface, props);
    };
    bus_.mock_call(kNm, wifi_, "AddProperties",
                   std::string("org.freedesktop.NetworkManager.Device.Statistics"),
                   Props{{"RxBytes", sdbus::Variant(std::uint64_t{0})}});
    calls.reset();
    connections.reset();
    for (int i = 0; i < 20; ++i) {
        // Kiosk Open between 70 and 72 %: the same bars.
        update(access_points_[0], "org.freedesktop.NetworkManager.AccessPoint",
               Props{{"Strength", sdbus::Variant(static_cast<std::uint8_t>(70 + i % 3))}});
        update(wifi_, "org.freedesktop.NetworkManager.Device.Statistics",
               Props{{"RxBytes", sdbus::Variant(std::uint64_t(1000 * i))}});
        std::this_thread::sleep_for(250ms);
    }
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(calls.count("ListConnections"), 0u);
    EXPECT_EQ(calls.count("GetSettings"), 0u);
    // A strength reads only that access point's strength: no device, no other access point.
    EXPECT_EQ(calls.count("GetDevices"), 0u);
    EXPECT_EQ(calls.count("GetAll"), 0u);
    // At most one reading per half second while the strength moved, all on the page's one
    // connection, where each reading opened one of its own.
    EXPECT_LE(calls.count("Get"), 12u);
    EXPECT_GE(calls.count("Get"), 2u);
    EXPECT_LE(connections.count("Hello"), 1u);
    RecordProperty("calls_while_strengths_moved", static_cast<int>(calls.count()));

}

// A join the page reported stands only while the networks can be read: with the service gone
// the page no longer says it is connected beside a status nobody reported.
TEST_F(NetworkOnTheSystem, AJoinReportedIsNotClaimedOnceTheServiceIsGone) {
    start_networkmanager();
    launch();
    ASSERT_TRUE(shows("Attic"));
    ASSERT_EQ(activate("settings.network.connect.Attic")["state"], "completed");
    ASSERT_TRUE(shows("Connected to Attic."));
    ASSERT_TRUE(bus_.stop_mock(kNm)) << bus_.error();
    EXPECT_TRUE(shows("NetworkManager is not running on this system"));
    EXPECT_TRUE(shows("Not reported"));
    EXPECT_FALSE(testing::tree_shows(testing::accessibility(app_), "Connected to Attic."));
}

// A join the service is still making (association, handshake and address lease take longer on
// real Wi-Fi than one call may wait) is said to be under way, not joined, until NetworkManager
// says it is up.
TEST_F(NetworkOnTheSystem, AJoinStillUnderWayIsNotAnsweredJoined) {
    using namespace std::chrono_literals;
    start_networkmanager();
    mirn::testing::MockedJoins slow;
    slow.delay_ms = 8000;
    mirn::testing::mock_joins(bus_, slow);
    launch();
    ASSERT_TRUE(shows("Attic"));
    ASSERT_EQ(activate("settings.network.connect.Attic")["state"], "completed");
    ASSERT_TRUE(shows("Connecting to Attic\u2026"));
    std::this_thread::sleep_for(6s);
    const json under_way = testing::accessibility(app_);
    EXPECT_TRUE(testing::tree_shows(under_way, "Connecting to Attic\u2026")) << under_way;
    EXPECT_FALSE(testing::tree_shows(under_way, "Connected to Attic."));
    EXPECT_FALSE(testing::tree_shows(under_way, "Connected to Attic"));
    EXPECT_TRUE(shows("Connected to Attic."));
    EXPECT_TRUE(shows("Connected to Attic"));
}

// A join that fails says NetworkManager's reason; it asks for a password only when that is the
// reason.
TEST_F(NetworkOnTheSystem, AFailedJoinSaysTheServicesReason) {
    start_networkmanager();
    mirn::testing::MockedJoins timing_out;
    timing_out.device_reason = 11;
    mirn::testing::mock_joins(bus_, timing_out);
    launch();
    ASSERT_TRUE(shows("Attic"));
    ASSERT_EQ(activate("settings.network.connect.Attic")["state"], "completed");
    EXPECT_TRUE(shows("Could not configure Attic: could not connect to \"Attic\": the Wi-Fi "
                      "supplicant timed out while joining"))
        << testing::accessibility(app_);
    const json page = testing::accessibility(app_);
    EXPECT_TRUE(testing::node_with_id(page, "settings.network.password.Attic").is_null());
    EXPECT_FALSE(testing::tree_shows(page, "Enter the password for Attic.")) << page;

    mirn::testing::MockedJoins refused;
    refused.device_reason = 7;
    mirn::testing::mock_joins(bus_, refused);
    ASSERT_EQ(activate("settings.network.connect.Attic")["state"], "completed");
    EXPECT_TRUE(shows("Enter the password for Attic.")) << testing::accessibility(app_);
    EXPECT_FALSE(testing::node_with_id(testing::accessibility(app_),
                                       "settings.network.password.Attic")
                     .is_null());
}

TEST_F(NetworkOnTheSystem, ConnectAsksForAPasswordOnlyWhereNoneIsSaved) {
    start_networkmanager();
    launch();
    ASSERT_TRUE(shows("Attic"));
    // Saved: joins with the stored secret.
    const json pressed = activate("settings.network.connect.Attic");
    EXPECT_EQ(pressed["state"], "completed") << pressed;
    EXPECT_TRUE(testing::becomes([&] { return calls("ActivateConnection") == 1; }));
    EXPECT_TRUE(shows("Connected to Attic."));

    // New: the password typed on the page reaches the service with the network's name.
    EXPECT_EQ(activate("settings.network.connect.Loft 5G")["state"], "completed");
    ASSERT_TRUE(testing::becomes([&] {
        return !testing::node_with_id(testing::accessibility(app_),
                                      "settings.network.password.Loft 5G")
                    .is_null();
    }));
    EXPECT_EQ(activate("settings.network.password.Loft 5G", "set-value", "loft-five-g!")["state"],
              "completed");
    EXPECT_EQ(activate("settings.network.join.Loft 5G")["state"], "completed");
    ASSERT_TRUE(testing::becomes([&] { return calls("AddAndActivateConnection") == 1; }));
    auto added = bus_.calls(kNm, kManagerPath, "AddAndActivateConnection");
    auto settings = added[0][0].get<std::map<std::string, std::map<std::string, sdbus::Variant>>>();
    auto ssid = settings["802-11-wireless"]["ssid"].get<std::vector<std::uint8_t>>();
    EXPECT_EQ(std::string(ssid.begin(), ssid.end()), "Loft 5G");
    EXPECT_EQ(settings["802-11-wireless-security"]["psk"].get<std::string>(), "loft-five-g!");
    EXPECT_TRUE(shows("Connected to Loft 5G."));
    EXPECT_EQ(testing::accessibility(app_).dump().find("loft-five-g!"), std::string::npos);
}

// The saved networks the page lists, by name: the rows with a Share button.
std::vector<std::string> saved_networks_listed(const json& tree) {
    std::vector<std::string> names;
    std::function<void(const json&)> walk = [&](const json& node) {
        if (node.is_array()) {
            for (const json& child : node) walk(child);
            return;
        }
        if (!node.is_object()) return;
        if (text_of(node, "id").starts_with("settings.network.profile.share.")) {
            names.push_back(text_of(node, "description"));
        }
        if (node.contains("children")) walk(node["children"]);
    };
    walk(tree);
    return names;
}

// A new network joined with a wrong password is not saved: it is not listed under Connection
// profiles with Forget and Share, and the next Connect asks for the password again instead of
// trying what was refused. The right password joins and saves it.
TEST_F(NetworkOnTheSystem, AFailedNewJoinLeavesNoSavedNetworkAndConnectAsksAgain) {
    start_networkmanager();
    mirn::testing::MockedJoins joins;
    joins.delay_ms = 200;
    joins.passwords = {"loft-five-g!"};
    mirn::testing::mock_joins(bus_, joins);
    launch();
    ASSERT_TRUE(shows("Loft 5G"));
    auto join = [&](const std::string& password) {
        EXPECT_EQ(activate("settings.network.connect.Loft 5G")["state"], "completed");
        ASSERT_TRUE(testing::becomes([&] {
            return !testing::node_with_id(testing::accessibility(app_),
                                          "settings.network.password.Loft 5G")
                        .is_null();
        })) << testing::accessibility(app_);
        EXPECT_EQ(activate("settings.network.password.Loft 5G", "set-value", password)["state"],
                  "completed");
        EXPECT_EQ(activate("settings.network.join.Loft 5G")["state"], "completed");
    };
    join("loft-wrong-1");
    EXPECT_TRUE(shows("Could not configure Loft 5G: the password for \"Loft 5G\" was not "
                      "accepted"))
        << testing::accessibility(app_);
    // The page has read the profiles again since.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(saved_networks_listed(testing::accessibility(app_)),
              std::vector<std::string>{"Attic"});
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-join-refused-nothing-saved"));

    // Asked again, and joined with the right one, which is kept.
    join("loft-five-g!");
    EXPECT_TRUE(shows("Connected to Loft 5G."));
    EXPECT_EQ(calls("ActivateConnection"), 0U);
    EXPECT_TRUE(testing::becomes([&] {
        return saved_networks_listed(testing::accessibility(app_)) ==
               std::vector<std::string>{"Attic", "Loft 5G"};
    })) << testing::accessibility(app_);
}

// The hotspot card says what is in force: switched off, it reads "Off" and no longer says it
// is active. Its profile is the hotspot's own, not a saved network to share or join.
TEST_F(NetworkOnTheSystem, TheHotspotCardSaysWhatIsInForceAndItsProfileIsNoSavedNetwork) {
    start_networkmanager();
    launch();
    ASSERT_TRUE(shows("Attic"));
    EXPECT_EQ(activate("network.hotspot.password", "set-value", "hotspot-pass-1")["state"],
              "completed");
    EXPECT_EQ(activate("settings.network.hotspot.apply")["state"], "completed");
    ASSERT_TRUE(shows("Hotspot is active.")) << testing::accessibility(app_);
    ASSERT_TRUE(shows("Active"));
    // Read again since the hotspot's profile was saved.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(saved_networks_listed(testing::accessibility(app_)),
              std::vector<std::string>{"Attic"});

    EXPECT_EQ(activate("settings.network.hotspot")["state"], "completed");
    EXPECT_TRUE(testing::becomes([&] {
        const json page = testing::accessibility(app_);
        const json toggle = testing::node_with_id(page, "settings.network.hotspot");
        return toggle.is_object() && toggle["states"]["checked"] == false &&
               testing::tree_shows(page, "Off") && !testing::tree_shows(page, "Active") &&
               !testing::tree_shows(page, "Hotspot is active.");
    })) << testing::accessibility(app_);
    EXPECT_EQ(activate("network.hotspot.password", "focus")["state"], "completed");
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-hotspot-off"));
}

// A reading asks the service for its saved profiles a few times, however many it holds: asking
// for each profile's settings apart listed every profile again for each one, so 256 profiles
// took 65,000 calls and the page said nothing for minutes.
TEST_F(NetworkOnTheSystem, AReadingListsTheSavedProfilesAFewTimesHoweverManyThereAre) {
    constexpr int kProfiles = 40;
    start_networkmanager();
    for (int i = 0; i < kProfiles; ++i) {
        const std::string name = "saved" + std::to_string(i);
        const std::string ssid = "Saved " + std::to_string(i);
        mock("AddAccessPoint", wifi_, name, ssid, std::string("02:00:00:00:00:02"),
             std::uint32_t{2}, std::uint32_t{5180}, std::uint32_t{54000}, std::uint8_t{30}, kPsk);
        mock("AddWiFiConnection", wifi_, name, ssid, std::string("wpa-psk"));
    }
    const auto listings = [&] {
        return bus_.calls(kNm, "/org/freedesktop/NetworkManager/Settings", "ListConnections")
            .size();
    };
    const std::size_t before = listings();
    launch();
    ASSERT_TRUE(shows("Saved 39"));
    EXPECT_GT(listings(), before);
    EXPECT_LT(listings() - before, static_cast<std::size_t>(kProfiles / 4));
}

// A profile made while the page is open (by joining a network) shows what the service holds,
// auto-connect on, and one click turns it off at the service.
TEST_F(NetworkOnTheSystem, AProfileJoinedOnThePageShowsItsAutoConnectAndOneClickChangesIt) {
    start_networkmanager();
    launch();
    ASSERT_TRUE(shows("Kiosk Open"));
    EXPECT_EQ(activate("settings.network.connect.Kiosk Open")["state"], "completed");
    ASSERT_TRUE(shows("Connected to Kiosk Open."));
    auto autoconnect_switch = [&] {
        return testing::wait_for_node(app_, [](const json& node) {
            // The switch is named for what it does and described by the profile it acts on.
            return text_of(node, "id").starts_with("network.profile.autoconnect.") &&
                   text_of(node, "description") == "Kiosk Open";
        });
    };
    std::optional<json> shown = autoconnect_switch();
    ASSERT_TRUE(shown) << testing::accessibility(app_);
    EXPECT_TRUE(testing::becomes([&] {
        shown = autoconnect_switch();
        return shown && shown->at("states").value("checked", json()) == true;
    })) << *shown;

    // The joined profile's settings, as the service holds them.
    auto kiosk_autoconnect = [&]() -> std::optional<bool> {
        auto settings = mirn::testing::profile_named(bus_, "Kiosk Open");
        if (settings.empty()) return std::nullopt;
        auto& connection = settings["connection"];
        if (!connection.contains("autoconnect")) return true;
        return connection["autoconnect"].get<bool>();
    };
    ASSERT_EQ(kiosk_autoconnect(), true);
    EXPECT_EQ(activate(shown->at("id").get<std::string>())["state"], "completed");
    EXPECT_TRUE(testing::becomes([&] { return kiosk_autoconnect() == false; }));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-joined-profile"));
}

// A wired change the service refuses puts the switch back and says why on the page.
TEST_F(NetworkOnTheSystem, AWiredChangeThatFailsSaysWhyOnThePage) {
    start_networkmanager();
    mock("AddEthernetDevice", std::string("eth0"), std::string("eth0"), std::uint32_t{30});
    // The service refuses every activation, as it does a port without a usable profile.
    bus_.mock_call(kNm, kManagerPath, "AddMethod", std::string(kNm),
                   std::string("ActivateConnection"), std::string("ooo"), std::string("o"),
                   std::string("raise dbus.exceptions.DBusException('no carrier on eth0', "
                               "name='org.freedesktop.NetworkManager.UnknownDevice')"));
    launch();
    ASSERT_TRUE(testing::wait_for_node(app_, [](const json& node) {
        return text_of(node, "id") == "network.wired";
    }));
    EXPECT_EQ(activate("network.wired")["state"], "completed");
    const std::optional<json> said = testing::wait_for_node(app_, [](const json& node) {
        return text_of(node, "label").starts_with("Could not change wired networking: ");
    });
    ASSERT_TRUE(said) << testing::accessibility(app_);
    EXPECT_NE(text_of(*said, "label").find("no carrier on eth0"), std::string::npos)
        << *said;
    const json wired = testing::node_with_id(testing::accessibility(app_), "network.wired");
    EXPECT_EQ(wired["states"].value("checked", json()), false) << wired;
    // Down the page (a field further down takes the focus), where the Wired card is.
    EXPECT_EQ(activate("network.hotspot.password", "focus")["state"], "completed");
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-wired-failed"));
}

// "Applied IP settings" is said of the wired connection in use only once the port running it has
// taken them: NetworkManager keeps a running connection's addresses until it is told to reapply
// them, the Wi-Fi adapter beside it is left alone, and a port that refuses them is said to have
// kept the old ones.
TEST_F(NetworkOnTheSystem, IpSettingsOfTheWiredConnectionInUseTakeEffectOnItsPort) {
    start_networkmanager();
    const std::string eth0 =
        mock("AddEthernetDevice", std::string("eth0"), std::string("eth0"), std::uint32_t{100});
    const std::map<std::string, std::map<std::string, sdbus::Variant>> office = {
        {"connection",
         {{"id", sdbus::Variant(std::string("Wired office"))},
          {"type", sdbus::Variant(std::string("802-3-ethernet"))}}},
        {"ipv4", {{"method", sdbus::Variant(std::string("auto"))}}}};
    sdbus::ObjectPath profile;
    bus_.proxy(kNm, "/org/freedesktop/NetworkManager/Settings")
        ->callMethod("AddConnection")
        .onInterface("org.freedesktop.NetworkManager.Settings")
        .withArguments(office)
        .storeResultsTo(profile);
    mock("AddActiveConnection", std::vector<std::string>{eth0}, std::string(profile),
         std::string("/"), std::string("office"), std::uint32_t{2});
    const auto reapplied = [&](const std::string& device) {
        return bus_.calls(kNm, device, "Reapply");
    };
    launch();
    ASSERT_TRUE(testing::wait_for_node(app_, [](const json& node) {
        return text_of(node, "id") == "settings.network.ipv4.apply";
    })) << testing::accessibility(app_);

    EXPECT_EQ(activate("settings.network.ipv4.apply")["state"], "completed");
    ASSERT_TRUE(shows("Applied IP settings to Wired office.")) << testing::accessibility(app_);
    const auto taken = reapplied(eth0);
    ASSERT_EQ(taken.size(), 1U);
    // The port takes the profile as saved, whatever it runs now.
    EXPECT_EQ(taken[0][1].get<std::uint64_t>(), 0U);
    EXPECT_EQ(taken[0][2].get<std::uint32_t>(), 0U);
    EXPECT_TRUE(reapplied(wifi_).empty());

    bus_.mock_call(kNm, eth0, "AddMethod", std::string("org.freedesktop.NetworkManager.Device"),
                   std::string("Reapply"), std::string("a{sa{sv}}tu"), std::string(""),
                   std::string("raise dbus.exceptions.DBusException('the port is being reset', "
                               "name='org.freedesktop.NetworkManager.Device.Failed')"));
    EXPECT_EQ(activate("settings.network.ipv4.apply")["state"], "completed");
    ASSERT_TRUE(shows("IP settings were not applied: they were saved, but the connection in use "
                      "did not take them: NetworkManager reported: the port is being reset"))
        << testing::accessibility(app_);
    EXPECT_FALSE(testing::tree_shows(testing::accessibility(app_), "Applied IP settings"));
}

// The airplane switch's state on the page: none while it says nothing.
std::optional<bool> airplane_shown(testing::RunningApp& app) {
    const json toggle =
        testing::node_with_id(testing::accessibility(app), "settings.network.airplane");
    if (!toggle.is_object() || !toggle["states"]["checked"].is_boolean()) return std::nullopt;
    return toggle["states"]["checked"].get<bool>();
}

// Airplane mode is the kernel's radio kill switches over every radio: Wi-Fi turned off on a
// machine without a modem is not airplane mode, and switching it blocks Bluetooth too.
TEST_F(NetworkOnTheSystem, AirplaneModeIsEveryRadioBlockedNotWifiOff) {
    mirn::testing::FakeRfkill kernel({{"wlan", false}, {"bluetooth", false}});
    start_networkmanager();
    launch(kernel.environment());
    ASSERT_TRUE(shows("Attic"));
    EXPECT_EQ(activate("network.wifi")["state"], "completed");
    EXPECT_TRUE(testing::becomes([&] { return !wireless_enabled(); }));
    ASSERT_TRUE(shows("Wi-Fi is off"));
    EXPECT_EQ(airplane_shown(app_), false);

    EXPECT_EQ(run(kNetworkOnTheSystem, "enable-airplane-mode")["state"], "completed");
    ASSERT_EQ(kernel.requests().size(), 1U);
    kernel.apply();
    EXPECT_TRUE(kernel.soft_blocked("bluetooth"));
    // A refresh while Wi-Fi is off ends failed (nothing to scan) and still reads the radios.
    run(kNetworkOnTheSystem, "refresh");
    EXPECT_TRUE(testing::becomes([&] { return airplane_shown(app_) == true; }));

    EXPECT_EQ(run(kNetworkOnTheSystem, "disable-airplane-mode")["state"], "completed");
    kernel.apply();
    EXPECT_FALSE(kernel.soft_blocked("wlan"));
    EXPECT_FALSE(kernel.soft_blocked("bluetooth"));
    run(kNetworkOnTheSystem, "refresh");
    EXPECT_TRUE(testing::becomes([&] { return airplane_shown(app_) == false; }));
}

// Kill switches that cannot be read leave airplane mode untold: the switch shows no state and
// the card says why, while what NetworkManager answered is shown as usual.
TEST_F(NetworkOnTheSystem, AirplaneModeThatCannotBeReadIsNotShownAsOff) {
    // Wi-Fi is blocked; whether Bluetooth is cannot be read, and so neither can airplane mode.
    mirn::testing::FakeRfkill kernel({{"wlan", true}, {"bluetooth", false}});
    kernel.set_soft(1, "garbled\n");
    start_networkmanager();
    launch(kernel.environment());
    ASSERT_TRUE(shows("Attic"));
    const std::string why =
        "Cannot tell whether airplane mode is on: the radios' kill switches "
        "could not be read: " +
        (kernel.class_folder() / "rfkill1" / "soft").string() + ": it holds neither 0 nor 1.";
    EXPECT_TRUE(shows(why)) << testing::accessibility(app_).dump();
    EXPECT_EQ(airplane_shown(app_), std::nullopt);
    const json hotspot =
        testing::node_with_id(testing::accessibility(app_), "settings.network.hotspot");
    EXPECT_EQ(hotspot["states"]["checked"], false) << hotspot;
    // Down the page, where the airplane card is.
    EXPECT_EQ(activate("network.hotspot.password", "focus")["state"], "completed");
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-airplane-untold"));
    // Off is not known, so turning it off is done, not answered as already so.
    EXPECT_EQ(run(kNetworkOnTheSystem, "disable-airplane-mode")["state"], "completed");
    const std::vector<rfkill_event> sent = kernel.requests();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].soft, 0);
}

TEST_F(NetworkOnTheSystem, WithoutNetworkManagerThePageSaysSo) {
    launch();
    EXPECT_TRUE(shows("NetworkManager is not running on this system"))
        << testing::accessibility(app_).dump();
    const nlohmann::json page = testing::accessibility(app_);
    // Whether the radio is on is not known, so the switch says nothing and cannot be pressed.
    const nlohmann::json wifi = testing::node_with_id(page, "network.wifi");
    ASSERT_FALSE(wifi.is_null()) << page;
    EXPECT_EQ(wifi["states"]["enabled"], false) << wifi;
    // Nor are airplane mode and the hotspot known to be off; and starting the hotspot or setting
    // up an enterprise network could only fail without the service.
    for (const char* id : {"settings.network.airplane", "settings.network.hotspot",
                           "settings.network.hotspot.apply", "settings.network.enterprise.editor"}) {
        const nlohmann::json radio = testing::node_with_id(page, id);
        ASSERT_FALSE(radio.is_null()) << id << page;
        EXPECT_EQ(radio["states"]["enabled"], false) << radio;
    }
    EXPECT_EQ(page.dump().find("Harbour Lab"), std::string::npos);
    // Nothing could be read, so no switch claims on or off, and no list nobody read is shown
    // as empty, nor the port as unplugged: each card says it could not read them instead.
    for (const char* id : {"network.wifi", "settings.network.airplane", "settings.network.hotspot"}) {
        const nlohmann::json toggle = testing::node_with_id(page, id);
        EXPECT_TRUE(toggle["states"]["checked"].is_null()) << toggle;
    }
    for (const char* claim :
         {"No saved Wi-Fi networks.", "Plug in an Ethernet cable to use a wired connection.",
          "No VPN profiles yet. Corvane can import WireGuard and OpenVPN configurations.",
          "Not connected"}) {
        EXPECT_FALSE(testing::tree_shows(page, claim)) << claim;
    }
    for (const char* said : {"Saved networks could not be read.", "VPN profiles could not be read."}) {
        EXPECT_TRUE(testing::tree_shows(page, said)) << said;
    }
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-no-networkmanager"));
    // Down the page, where the airplane and hotspot cards are.
    const json focused = activate("network.hotspot.password", "focus");
    EXPECT_EQ(focused["state"], "completed") << focused;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-no-networkmanager-radios"));
    // Diagnostics stay offered: their answer is the diagnosis, the missing service named.
    EXPECT_EQ(activate("settings.network.diagnostics")["state"], "completed");
    EXPECT_TRUE(shows("Diagnostics unavailable: NetworkManager is not running on this system"));
}


// Watches a folder for any opening or making of the files named; what it saw is read at the end.
class FolderWatch {
  public:
    explicit FolderWatch(const std::filesystem::path& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        std::filesystem::create_directories(folder);
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CREATE | IN_MOVED_TO);
    }
    ~FolderWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    bool watching() const { return fd_ >= 0; }

    // The names of everything opened or made in the folder since it was first watched.
    std::vector<std::string> touched() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) return names;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) names.emplace_back(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

  private:
    int fd_;
};

// With Wi-Fi sharing on, a password typed to join is sealed only for the person's other certified
// devices, each with its own key, and a saved profile is shared with the password NetworkManager
// keeps for it. Without another certified device the page says plainly that nothing was shared.
// No simulated device document is ever read or made along the way.
TEST_F(NetworkOnTheSystem, SharingSealsForTheCertifiedDevicesAloneAndNeverTheSimulatedDevice) {
    namespace identity = mirn::user_identity;
    start_networkmanager();
    mock("AddAccessPoint", wifi_, std::string("cellar"), std::string("Cellar"),
         std::string("02:00:00:00:00:02"), std::uint32_t{2}, std::uint32_t{2437},
         std::uint32_t{54000}, std::uint8_t{50}, kPsk);
    // NetworkManager's own answer for the saved profile's secrets.
    bus_.mock_call(kNm, attic_, "AddMethod",
                   std::string("org.freedesktop.NetworkManager.Settings.Connection"),
                   std::string("GetSecrets"), std::string("s"), std::string("a{sa{sv}}"),
                   std::string("ret = {'802-11-wireless-security': {'psk': 'attic-secret'}} "
                               "if args[0] == '802-11-wireless-security' else {}"));
    testing::write_text(app_.home() / "config/mirn/settings.json",
                        R"({"continuity": {"enabled": true, "wifi_settings": true}})");
    const std::filesystem::path simulated_place = app_.home() / "state/mirn";
    FolderWatch watch(simulated_place);
    ASSERT_TRUE(watch.watching());
    const std::filesystem::path root = app_.home() / "identity-root";
    launch({"MIRN_IDENTITY_ROOT=" + root.string()});
    ASSERT_TRUE(shows("Loft 5G"));

    auto join = [&](const std::string& network, const std::string& password) {
        EXPECT_EQ(activate("settings.network.connect." + network)["state"], "completed");
        ASSERT_TRUE(testing::becomes([&] {
            return !testing::node_with_id(testing::accessibility(app_),
                                          "settings.network.password." + network)
                        .is_null();
        })) << network;
        EXPECT_EQ(activate("settings.network.password." + network, "set-value", password)["state"],
                  "completed");
        EXPECT_EQ(activate("settings.network.join." + network)["state"], "completed");
    };

    // No certified device yet: joined, and the page says nothing was shared, and why.
    join("Loft 5G", "loft-five-g!");
    EXPECT_TRUE(shows("Connected to Loft 5G. Password could not be shared: you have no other "
                      "certified device"))
        << testing::accessibility(app_).dump();
    EXPECT_FALSE(testing::tree_shows(testing::accessibility(app_),
                                     "Connected to Loft 5G. Password sealed for your certified "
                                     "devices."));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-no-certified-device"));
    // The saved profile's own button, by the identifier NetworkManager gave it.
    std::map<std::string, std::map<std::string, sdbus::Variant>> attic_settings;
    bus_.proxy(kNm, attic_)
        ->callMethod("GetSettings")
        .onInterface("org.freedesktop.NetworkManager.Settings.Connection")
        .storeResultsTo(attic_settings);
    const std::string attic_id = "settings.network.profile.share." +
                                 attic_settings["connection"]["uuid"].get<std::string>();
    ASSERT_TRUE(testing::wait_for_node(
        app_, [&](const json& node) { return text_of(node, "id") == attic_id; }))
        << testing::accessibility(app_);

    // This laptop and a tablet, certified by the person's identity.
    const CertifiedDevices devices = certify_laptop_and_tablet(root);
    const auto& laptop = devices.laptop;
    const auto& tablet = devices.tablet;
    const std::filesystem::path& identities = devices.identities;

    join("Cellar", "cellar-door-7");
    EXPECT_TRUE(shows("Connected to Cellar. Password sealed for your certified devices."))
        << testing::accessibility(app_).dump();
    // The saved profile, with the password NetworkManager keeps for it.
    EXPECT_EQ(activate(attic_id)["state"], "completed");
    EXPECT_TRUE(shows("Attic is sealed for your certified devices. Device-specific profile "
                      "settings were not shared."))
        << testing::accessibility(app_).dump();
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-sealed-for-certified-devices"));

    // Each password is in the tablet's box, from the laptop, and opens with the tablet's key.
    const std::filesystem::path store =
        mirn::collaboration::broker::sealed_wifi_path(identities, "me");
    const identity::persist::DeviceSigningKey tablet_key(tablet.secret);
    for (const auto& [network, password] :
         {std::pair{"Cellar", "cellar-door-7"}, std::pair{"Attic", "attic-secret"}}) {
        auto entry = mirn::collaboration::broker::find_sealed_wifi(store, network, 0);
        ASSERT_TRUE(entry && *entry) << network;
        EXPECT_EQ((*entry)->sender, laptop.public_key);
        ASSERT_EQ((*entry)->boxes.size(), 1U) << network;
        EXPECT_EQ((*entry)->boxes[0].first, tablet.public_key);
        auto opened =
            identity::device_box::open(tablet_key, laptop.public_key, (*entry)->boxes[0].second);
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_EQ(opened->view(), password);
    }
    // Nothing sealed in the clear, nothing for the first network, which nobody could receive.
    const std::string kept = testing::read_text(store);
    for (const char* secret : {"cellar-door-7", "attic-secret", "loft-five-g!"}) {
        EXPECT_EQ(kept.find(secret), std::string::npos) << secret;
    }
    EXPECT_FALSE(mirn::collaboration::broker::find_sealed_wifi(store, "Loft 5G", 0)
                     .value_or(std::nullopt)
                     .has_value());

    // The simulated device's place was never opened; nothing was made there.
    EXPECT_TRUE(app_.snapshot().has_value());
    EXPECT_EQ(watch.touched(), std::vector<std::string>{});
    for (const char* name : {"device.json", "wifi-continuity.json", "wifi-continuity.key"}) {
        EXPECT_FALSE(std::filesystem::exists(simulated_place / name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(app_.home() / "state/device.json"));
}

// A password shared from another device that has since gone stale never replaces the one the
// saved profile keeps: the try fails, the profile keeps its own, and the network is joined with
// it.
TEST_F(NetworkOnTheSystem, AStaleSharedPasswordLeavesTheSavedOneInPlace) {
    namespace identity = mirn::user_identity;
    start_networkmanager();
    mirn::testing::set_profile_password(bus_, attic_, "Attic", "attic-secret");
    mirn::testing::mock_profile_secrets(bus_, attic_);
    mirn::testing::MockedJoins joins;
    joins.passwords = {"attic-secret"};
    mirn::testing::mock_joins(bus_, joins);
    testing::write_text(app_.home() / "config/mirn/settings.json",
                        R"({"continuity": {"enabled": true, "wifi_settings": true}})");
    const std::filesystem::path root = app_.home() / "identity-root";
    const CertifiedDevices devices = certify_laptop_and_tablet(root);
    // The tablet sealed Attic's old password for this laptop.
    const identity::persist::DeviceSigningKey tablet_key(devices.tablet.secret);
    auto box = identity::device_box::seal(tablet_key, devices.laptop.public_key, "attic-old-one");
    ASSERT_TRUE(box) << box.error();
    ASSERT_TRUE(mirn::collaboration::broker::put_sealed_wifi(
        mirn::collaboration::broker::sealed_wifi_path(devices.identities, "me"),
        {"Attic", 0, devices.tablet.public_key, {{devices.laptop.public_key, *box}}}));
    launch({"MIRN_IDENTITY_ROOT=" + root.string()});
    ASSERT_TRUE(shows("Attic"));

    ASSERT_EQ(activate("settings.network.connect.Attic")["state"], "completed");
    EXPECT_TRUE(shows("Connected to Attic.")) << testing::accessibility(app_);
    EXPECT_EQ(mirn::testing::profile_password(bus_, attic_), "attic-secret");
    // The sealed one was tried first, and then the kept one joined.
    EXPECT_EQ(calls("ActivateConnection"), 2U);
}

}  // namespace
}  // namespace settings
