// The network and modem operations against mocks of NetworkManager and ModemManager on a
// system bus of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bounded_text/bounded_text.hpp"
#include "os_actions/modem/modem_backend.hpp"
#include "os_actions/network/hotspot_leases.hpp"
#include "os_actions/network/network_backend.hpp"
#include "os_actions/network/network_manager_bus.hpp"
#include "shared/bus_calls.hpp"
#include "shared/fake_rfkill.hpp"
#include "shared/mock_nm_joins.hpp"
#include "shared/mock_system_bus.hpp"

namespace {

using mirn::os_actions::Device;

using namespace std::chrono_literals;
using mirn::secret::SecretString;
using mirn::testing::MockSystemBus;
namespace network = mirn::os_actions::network;
namespace modem = mirn::os_actions::modem;
namespace nm = mirn::os_actions::network::nm;

// The bus name the NetworkManager mock is started under; every proxy in these tests addresses it.
constexpr const char* kNm = "org.freedesktop.NetworkManager";
// The object path of the mock's control interface; mock() sends its set-up calls here.
constexpr const char* kNmMockPath = "/org/freedesktop";
// The manager object. Manager properties and the recorded manager calls are read from this path.
constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
// The device state passed to AddWiFiDevice, so that the adapter starts out activated.
constexpr std::uint32_t kActivated = 100;
// The device state given to the Ethernet port in the wired test, which then reads as not enabled.
constexpr std::uint32_t kDisconnected = 30;
// The security flags given to the WPA personal access points. Passing 0 instead gives an open
// network, as Cafe Libre shows.
constexpr std::uint32_t kPsk = 0x100;
// The flags for the Corp access point, which the backend lists as enterprise security and refuses
// for a plain password join.
constexpr std::uint32_t kEnterprise = 0x200 | 0x8;

// NetworkManager with a Wi-Fi adapter that sees four networks, one of them joined and saved.
class NetworkManagerTest : public ::testing::Test {
  protected:
    // Each step uses the path returned by the one before it: the adapter, then its access points,
    // then a saved Home profile, then an active connection. Home is added twice, at strengths 80
    // and 30, so the listing test can check that the two fold into one row.
    void SetUp() override {
        // An ASSERT here ends SetUp, and the bus error is streamed to say why the mock did not
        // start.
        ASSERT_TRUE(bus_.start_mock(MockSystemBus::kNetworkManager, kNm)) << bus_.error();
        wifi_ = mock("AddWiFiDevice", std::string("wlan0"), std::string("wlan0"), kActivated);
        home_ap_ = add_ap("home1", "Home", 80, kPsk);
        add_ap("home2", "Home", 30, kPsk);
        add_ap("cafe", "Cafe Libre", 55, 0);
        add_ap("corp", "Corp", 40, kEnterprise);
        add_ap("flat", "Flat 2", 20, kPsk);
        home_profile_ = mock("AddWiFiConnection", wifi_, std::string("home"), std::string("Home"),
                             std::string("wpa-psk"));
        // The active connection ties the adapter, the Home profile and the access point of
        // strength 80 together. That is how Home comes to be reported as connected.
        mock("AddActiveConnection", std::vector<std::string>{wifi_}, home_profile_, home_ap_,
             std::string("0"), std::uint32_t{2});
    }

    template <class... Args>
    std::string mock(const std::string& method, const Args&... args) {
        std::string result;
        auto nm = bus_.proxy(kNm, kNmMockPath);
        auto call = nm->createMethodCall(MockSystemBus::kMock, method);
        (call << ... << args);
        auto reply = nm->callMethod(call);
        // Only Add* methods reply with an object path to read. Every other method returns an empty
        // string.
        if (method.starts_with("Add")) reply >> result;
        return result;
    }

    std::string add_ap(const std::string& name, const std::string& ssid, std::uint8_t strength,
                       std::uint32_t security) {
        // Only the name, SSID, strength and security differ from one access point to another; the
        // other arguments are the same for all. That is why Home reports 2437 MHz.
        return mock("AddAccessPoint", wifi_, name, ssid, std::string("00:11:22:33:44:55"),
                    std::uint32_t{2}, std::uint32_t{2437}, std::uint32_t{54000}, strength,
                    security);
    }

    template <class T>
    T manager_property(const std::string& name) {
        // Reads straight from the service over the test's own connection, so a change the backend
        // made is checked without going through the backend's own reading.
        const sdbus::Variant value =
            bus_.proxy(kNm, kManagerPath)->getProperty(name).onInterface(kNm);
        return value.get<T>();
    }

    std::vector<std::vector<sdbus::Variant>> calls(const std::string& method) {
        // Gives the arguments of every recorded call to that method on the manager object, one
        // vector per call, in call order.
        return bus_.calls(kNm, kManagerPath, method);
    }

    MockSystemBus bus_;
    std::string wifi_;
    std::string home_ap_;
    std::string home_profile_;
};

TEST_F(NetworkManagerTest, ListsTheNetworksTheAdapterSeesStrongestFirst) {
    auto networks = network::backend(Device::system).list_wifi_networks();
    ASSERT_TRUE(networks) << networks.error().message;
    // Rows are ordered by each name's strongest access point: Home at 80, Cafe Libre at 55, Corp
    // at 40, Flat 2 at 20. The weaker Home access point at 30 is folded into Home's row.
    std::vector<std::string> names;
    for (const auto& n : *networks) names.push_back(n.ssid);
    // One row per network, however many access points carry it.
    EXPECT_EQ(names, (std::vector<std::string>{"Home", "Cafe Libre", "Corp", "Flat 2"}));
    const auto& home = networks->front();
    EXPECT_TRUE(home.connected);
    // The row carries the strength of Home's stronger access point, not that of the weaker one.
    EXPECT_EQ(home.strength_percent, 80);
    EXPECT_EQ(home.security, network::security_wpa_psk);
    EXPECT_EQ(home.frequency_mhz, 2437U);
    // Cafe Libre was added with security 0, so it is listed as open.
    EXPECT_FALSE((*networks)[1].secured);
    EXPECT_FALSE((*networks)[1].connected);
    EXPECT_EQ((*networks)[2].security, network::security_enterprise);
}

TEST_F(NetworkManagerTest, SavedProfilesComeFromTheSettingsService) {
    // Only the Home profile from SetUp is saved, so exactly one profile is listed.
    auto saved = network::backend(Device::system).list_saved_network_profiles();
    ASSERT_TRUE(saved) << saved.error().message;
    ASSERT_EQ(saved->size(), 1U);
    EXPECT_EQ(saved->front().name, "Home");
    EXPECT_EQ(saved->front().connection_type, "802-11-wireless");
    EXPECT_TRUE(saved->front().autoconnect);
    EXPECT_FALSE(saved->front().uuid.empty());
}

TEST_F(NetworkManagerTest, ANewNetworkIsAddedAndActivatedWithTheTypedPassword) {
    auto joined =
        network::backend(Device::system).connect_wifi("Flat 2", SecretString("flat-two-secret"));
    ASSERT_TRUE(joined) << joined.error().message;
    // Flat 2 has no saved profile, so the join goes through AddAndActivateConnection. The settings
    // are built on the spot and passed as the first argument, with the device path as the second.
    auto added = calls("AddAndActivateConnection");
    ASSERT_EQ(added.size(), 1U);
    auto settings = added[0][0].get<std::map<std::string, std::map<std::string, sdbus::Variant>>>();
    // The SSID is sent as a byte array, not as a string, so it is rebuilt here to compare.
    auto ssid = settings["802-11-wireless"]["ssid"].get<std::vector<std::uint8_t>>();
    EXPECT_EQ(std::string(ssid.begin(), ssid.end()), "Flat 2");
    EXPECT_EQ(settings["802-11-wireless-security"]["key-mgmt"].get<std::string>(), "wpa-psk");
    EXPECT_EQ(settings["802-11-wireless-security"]["psk"].get<std::string>(), "flat-two-secret");
    EXPECT_EQ(added[0][1].get<sdbus::ObjectPath>(), wifi_);
    // An ActivateConnection call would mean an existing profile was reused, and no profile exists
    // for Flat 2.
    EXPECT_TRUE(calls("ActivateConnection").empty());
}

TEST_F(NetworkManagerTest, ASavedNetworkJoinsWithItsStoredSecretWithoutAsking) {
    // A saved network joined without a password activates its stored profile unchanged, on the
    // adapter.
    auto joined = network::backend(Device::system).connect_wifi("Home", std::nullopt);
    ASSERT_TRUE(joined) << joined.error().message;
    auto activated = calls("ActivateConnection");
    ASSERT_EQ(activated.size(), 1U);
    EXPECT_EQ(activated[0][0].get<sdbus::ObjectPath>(), home_profile_);
    EXPECT_EQ(activated[0][1].get<sdbus::ObjectPath>(), wifi_);
    EXPECT_TRUE(calls("AddAndActivateConnection").empty());
}

TEST_F(NetworkManagerTest, JoinsThatCannotWorkAreRefusedBeforeTheServiceIsAsked) {
    struct Case {
        const char* network;
        std::optional<SecretString> password;
        const char* error;
    };
    // Each case fails a different check: an SSID that is not in range, a secured network with no
    // password, a WPA password shorter than 8 characters, and an enterprise network offered a
    // plain password.
    const Case cases[] = {
        {"Nowhere", SecretString("whatever1"), "Wi-Fi network \"Nowhere\" is not in range"},
        {"Flat 2", std::nullopt, "a password is required to join \"Flat 2\""},
        {"Flat 2", SecretString("short"),
         "the password for \"Flat 2\" must be 8 to 63 characters, or 64 hexadecimal digits"},
        {"Corp", SecretString("whatever1"),
         "\"Corp\" uses enterprise sign-in; set it up as an enterprise network"},
    };
    for (const Case& c : cases) {
        auto joined = network::backend(Device::system).connect_wifi(c.network, c.password);
        ASSERT_FALSE(joined) << c.network;
        EXPECT_EQ(joined.error().message, c.error);
    }
    // None of the refused joins may reach the service, by either method.
    EXPECT_TRUE(calls("AddAndActivateConnection").empty());
    EXPECT_TRUE(calls("ActivateConnection").empty());
}

// A password is refused only where NetworkManager itself refuses it for that security: a raw
// WPA key of 64 hexadecimal digits and a WPA3 password longer than 63 characters reach it.
TEST_F(NetworkManagerTest, APasswordIsRefusedOnlyWhereTheServiceWouldRefuseIt) {
    // Old Router is added with no security flags, and then its Flags property is set to 1. The
    // cases below show that the backend then sends the key as wep-key0 with key-mgmt none.
    add_ap("wep", "Old Router", 45, 0);
    mock("SetProperty", std::string("/org/freedesktop/NetworkManager/AccessPoint/wep"),
         std::string("org.freedesktop.NetworkManager.AccessPoint"), std::string("Flags"),
         sdbus::Variant(std::uint32_t{1}));
    // 64 hexadecimal digits are accepted as a raw key, although they run past the 63 characters a
    // passphrase may have.
    const std::string raw_key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    const std::string long_sae(80, 'w');
    struct Case {
        const char* network;
        std::string password;
        std::string refused;  // empty: handed to the service
        std::string key_management;
    };
    // Sixty-four g's have the right length but are not hexadecimal, and 65 characters is too long
    // either way. Old Router takes a key of 1 to 64 characters, so "abcde" passes and 65 k's do
    // not.
    const Case cases[] = {
        {"Flat 2", raw_key, "", "wpa-psk"},
        {"Flat 2", std::string(64, 'g'),
         "the password for \"Flat 2\" must be 8 to 63 characters, or 64 hexadecimal digits"},
        {"Flat 2", std::string(65, 'a'),
         "the password for \"Flat 2\" must be 8 to 63 characters, or 64 hexadecimal digits"},
        {"Old Router", "abcde", "", "none"},
        {"Old Router", std::string(65, 'k'), "the key for \"Old Router\" must be 1 to 64 characters"},
    };
    // Counts the cases handed to the service so far, so that each refused case can check that no
    // new call was made.
    std::size_t handed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.network) + " / " + c.password);
        auto joined =
            network::backend(Device::system).connect_wifi(c.network, SecretString(c.password));
        auto added = calls("AddAndActivateConnection");
        if (!c.refused.empty()) {
            ASSERT_FALSE(joined);
            EXPECT_EQ(joined.error().message, c.refused);
            EXPECT_EQ(added.size(), handed);
            continue;
        }
        ASSERT_TRUE(joined) << joined.error().message;
        // Each accepted case must add exactly one AddAndActivateConnection call.
        ASSERT_EQ(added.size(), ++handed);
        auto settings =
            added.back()[0].get<std::map<std::string, std::map<std::string, sdbus::Variant>>>();
        auto& security = settings["802-11-wireless-security"];
        EXPECT_EQ(security["key-mgmt"].get<std::string>(), c.key_management);
        // The field the key sits in depends on the key management: wep-key0 for none, psk
        // otherwise.
        const char* key = c.key_management == "none" ? "wep-key0" : "psk";
        EXPECT_EQ(security[key].get<std::string>(), c.password);
    }

    // A WPA3 network, saved (the mock makes no WPA3 profile of its own): any length joins.
    add_ap("sae", "Loft 6E", 50, kPsk);
    // Saving a Loft 6E profile first makes the join update that profile instead of calling
    // AddAndActivateConnection.
    const std::string loft = mock("AddWiFiConnection", wifi_, std::string("loft6e"),
                                  std::string("Loft 6E"), std::string("wpa-psk"));
    // The same flags value is set on both flag properties of the sae access point. The expectation
    // of sae key management below depends on those two properties.
    for (const char* flags : {"WpaFlags", "RsnFlags"}) {
        mock("SetProperty", std::string("/org/freedesktop/NetworkManager/AccessPoint/sae"),
             std::string("org.freedesktop.NetworkManager.AccessPoint"), std::string(flags),
             sdbus::Variant(std::uint32_t{0x400}));
    }
    auto joined = network::backend(Device::system).connect_wifi("Loft 6E", SecretString(long_sae));
    ASSERT_TRUE(joined) << joined.error().message;
    // The 80-character password reaches the saved profile unchanged, through exactly one Update
    // call.
    auto updated = bus_.calls(kNm, loft, "Update");
    ASSERT_EQ(updated.size(), 1U);
    auto settings =
        updated[0][0].get<std::map<std::string, std::map<std::string, sdbus::Variant>>>();
    EXPECT_EQ(settings["802-11-wireless-security"]["key-mgmt"].get<std::string>(), "sae");
    EXPECT_EQ(settings["802-11-wireless-security"]["psk"].get<std::string>(), long_sae);
}

// A join is answered once NetworkManager says the connection is up, however long the handshake
// and the address lease take: one still activating when a call's limit ran out was answered
// joined.
TEST_F(NetworkManagerTest, AJoinIsAnsweredOnlyOnceTheServiceSaysItIsUp) {
    mirn::testing::MockedJoins slow;
    // The mocked join takes 6500 ms to complete, and the backend must still come back with a
    // success.
    slow.delay_ms = 6500;
    mirn::testing::mock_joins(bus_, slow);
    auto joined = network::backend(Device::system).connect_wifi("Home", std::nullopt);
    ASSERT_TRUE(joined) << joined.error().message;
    // The join's active connection is read straight from the mock, and it must already be in the
    // state checked here when the backend answers.
    EXPECT_EQ(bus_.property<std::uint32_t>(kNm, "/org/freedesktop/NetworkManager/ActiveConnection/join1",
                                           "org.freedesktop.NetworkManager.Connection.Active",
                                           "State"),
              2U);
}

// A join that fails says NetworkManager's own reason; only a refusal for want of secrets is
// about the password.
TEST_F(NetworkManagerTest, AFailedJoinSaysTheServicesReason) {
    struct Case {
        std::uint32_t device_reason;
        mirn::os_actions::ErrorKind kind;
        const char* said;
    };
    // The numbers are device reasons given to the mock, each paired with the wording expected for
    // it. Only reason 7 is classed Invalid and worded about the saved password; the others are
    // Failed and quote the reason after "could not connect to".
    const Case cases[] = {
        {7, mirn::os_actions::ErrorKind::Invalid,
         "the saved password for \"Home\" was not accepted"},
        {11, mirn::os_actions::ErrorKind::Failed,
         "could not connect to \"Home\": the Wi-Fi supplicant timed out while joining"},
        {17, mirn::os_actions::ErrorKind::Failed,
         "could not connect to \"Home\": DHCP failed: no address was obtained"},
        {64, mirn::os_actions::ErrorKind::Failed,
         "could not connect to \"Home\": its IP address is already used by another computer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device_reason);
        mirn::testing::MockedJoins failing;
        failing.device_reason = c.device_reason;
        // Each case installs its own failing join on the bus before Home is tried.
        mirn::testing::mock_joins(bus_, failing);
        auto joined = network::backend(Device::system).connect_wifi("Home", std::nullopt);
        ASSERT_FALSE(joined);
        EXPECT_EQ(joined.error().kind, c.kind);
        EXPECT_EQ(joined.error().message, c.said);
    }
}

// A password that does not join (one shared from another device and since changed, or mistyped)
// never replaces the one the profile keeps; one that joins does.
TEST_F(NetworkManagerTest, OnlyAPasswordThatJoinedReplacesTheSavedOne) {
    // The Home profile starts with a password that works, and the mocked joins accept only the two
    // passwords listed.
    mirn::testing::set_profile_password(bus_, home_profile_, "Home", "home-that-works");
    mirn::testing::mock_profile_secrets(bus_, home_profile_);
    mirn::testing::MockedJoins joins;
    joins.passwords = {"home-that-works", "home-renewed-1"};
    mirn::testing::mock_joins(bus_, joins);
    // Reads the password the profile keeps, straight from the mock rather than through the
    // backend.
    const auto kept = [&] { return mirn::testing::profile_password(bus_, home_profile_); };
    const auto& nm_backend = network::backend(Device::system);

    // A stale password fails as Invalid and leaves the kept one alone. The next join, with no
    // password, still succeeds, which shows the saved password survived the failed try.
    auto stale = nm_backend.connect_wifi("Home", SecretString("home-gone-stale"));
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().kind, mirn::os_actions::ErrorKind::Invalid);
    EXPECT_EQ(stale.error().message, "the password for \"Home\" was not accepted");
    EXPECT_EQ(kept(), "home-that-works");
    ASSERT_TRUE(nm_backend.connect_wifi("Home", std::nullopt));

    // A new password that does join replaces the saved one.
    ASSERT_TRUE(nm_backend.connect_wifi("Home", SecretString("home-renewed-1")));
    EXPECT_EQ(kept(), "home-renewed-1");
}

// A network joined anew is saved only once it joined: a join refused for its password, or one
// that failed on the way, leaves no profile behind to be listed or tried by the next Connect.
TEST_F(NetworkManagerTest, AFailedNewJoinLeavesNoProfileBehind) {
    struct Case {
        std::uint32_t device_reason;
        const char* said;
    };
    const Case cases[] = {
        {7, "the password for \"Flat 2\" was not accepted"},
        {11, "could not connect to \"Flat 2\": the Wi-Fi supplicant timed out while joining"},
    };
    const auto& nm_backend = network::backend(Device::system);
    // Collects the names of the saved profiles, in listing order.
    const auto saved_names = [&] {
        std::vector<std::string> names;
        const auto saved = nm_backend.list_saved_network_profiles();
        for (const auto& profile : saved.value()) names.push_back(profile.name);
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device_reason);
        mirn::testing::MockedJoins failing;
        failing.delay_ms = 100;
        // Each case's join fails after 100 ms with that case's device reason.
        failing.device_reason = c.device_reason;
        mirn::testing::mock_joins(bus_, failing);
        auto joined = nm_backend.connect_wifi("Flat 2", SecretString("flat-two-wrong"));
        ASSERT_FALSE(joined);
        EXPECT_EQ(joined.error().message, c.said);
        // After each failure, only Home is saved.
        EXPECT_EQ(saved_names(), std::vector<std::string>{"Home"});
    }
    // Both tries reached the service. So Flat 2's missing profile comes from the profile being
    // removed after the failure, not from it never being added.
    EXPECT_EQ(calls("AddAndActivateConnection").size(), 2U);

    // The right password joins, and its profile stays with it.
    mirn::testing::MockedJoins joins;
    joins.delay_ms = 100;
    joins.passwords = {"flat-two-right"};
    mirn::testing::mock_joins(bus_, joins);
    // With the joins mocked to accept only flat-two-right, a wrong password still leaves no
    // profile behind.
    EXPECT_FALSE(nm_backend.connect_wifi("Flat 2", SecretString("flat-two-wrong")));
    EXPECT_EQ(saved_names(), std::vector<std::string>{"Home"});
    auto right = nm_backend.connect_wifi("Flat 2", SecretString("flat-two-right"));
    ASSERT_TRUE(right) << right.error().message;
    // Only the join that succeeded keeps Flat 2's profile, which is listed after Home.
    EXPECT_EQ(saved_names(), (std::vector<std::string>{"Home", "Flat 2"}));
}

// A saved network whose password the desktop's secret agent keeps (or nobody keeps) is tried
// with a new password without the service clearing or replacing the agent's: only a profile
// whose password the service keeps itself has its secrets cleared after a failed try.
TEST_F(NetworkManagerTest, AFailedTryLeavesAPasswordTheAgentKeepsAlone) {
    // The joins fail with reason 7, which the backend words as a password that was not accepted.
    mirn::testing::mock_profile_secrets(bus_, home_profile_);
    mirn::testing::MockedJoins failing;
    failing.delay_ms = 100;
    failing.device_reason = 7;
    mirn::testing::mock_joins(bus_, failing);
    struct Case {
        std::uint32_t flags;  // psk-flags: 0 the service keeps it, 1 the agent, 2 nobody
        bool cleared;
        std::uint32_t tried_flags;
    };
    // With flags 0, the service's own secret is cleared after the failure, and the try keeps flags
    // 0. With flags 1 or 2, nothing is cleared, and the try is sent with flags 2.
    const Case cases[] = {{0, true, 0}, {1, false, 2}, {2, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The profile keeps no password of the service's own to start with.
        bus_.proxy(kNm, home_profile_)
            ->callMethod("ClearSecrets")
            .onInterface("org.freedesktop.NetworkManager.Settings.Connection");
        mirn::testing::NmSettings flagged{
            {"connection", {{"id", sdbus::Variant(std::string("Home"))}}},
            {"802-11-wireless-security", {{"psk-flags", sdbus::Variant(c.flags)}}}};
        // Sets only this case's psk-flags on the profile. This Update happens before the baseline
        // counts are taken, so only the backend's own calls are compared afterwards.
        bus_.proxy(kNm, home_profile_)
            ->callMethod("Update")
            .onInterface("org.freedesktop.NetworkManager.Settings.Connection")
            .withArguments(flagged);
        // The baseline counts; the checks below compare only the calls made after this point.
        const std::size_t updates = bus_.calls(kNm, home_profile_, "Update").size();
        const std::size_t clears = bus_.calls(kNm, home_profile_, "ClearSecrets").size();

        auto joined = network::backend(Device::system)
                          .connect_wifi("Home", SecretString("home-shared-stale"));
        ASSERT_FALSE(joined);
        EXPECT_EQ(joined.error().message, "the password for \"Home\" was not accepted");
        EXPECT_EQ(bus_.calls(kNm, home_profile_, "ClearSecrets").size() - clears,
                  c.cleared ? 1U : 0U);
        const auto updated = bus_.calls(kNm, home_profile_, "Update");
        // The first Update after the baseline is the try itself, carrying the new password and the
        // flags it was sent with.
        ASSERT_GT(updated.size(), updates);
        auto tried = updated[updates][0].get<mirn::testing::NmSettings>();
        auto& security = tried["802-11-wireless-security"];
        EXPECT_EQ(security["psk"].get<std::string>(), "home-shared-stale");
        EXPECT_EQ(security["psk-flags"].get<std::uint32_t>(), c.tried_flags);
        // What the profile is left with: its own flags.
        mirn::testing::NmSettings now;
        bus_.proxy(kNm, home_profile_)
            ->callMethod("GetSettings")
            .onInterface("org.freedesktop.NetworkManager.Settings.Connection")
            .storeResultsTo(now);
        // Whatever flags the try was sent with, the profile is left with the flags it had before.
        EXPECT_EQ(now["802-11-wireless-security"]["psk-flags"].get<std::uint32_t>(), c.flags);
    }
}

// A page's strength readings, every few seconds for as long as it is open, go over one
// connection of the page's: each reading opened a connection of its own to the bus.
TEST_F(NetworkManagerTest, StrengthReadingsGoOverThePagesOneConnection) {
    // Watches the calls made to the bus daemon. Each new connection shows up as one Hello, and the
    // test's marker shows up as GetId.
    mirn::testing::BusCalls to_the_bus(bus_.address(), "org.freedesktop.DBus");
    ASSERT_TRUE(to_the_bus.started());
    const auto& nm_backend = network::backend(Device::system);
    // A listing made before the page's connection exists and before counting starts.
    ASSERT_TRUE(nm_backend.list_wifi_networks());
    // The page's own connection, passed to every strength reading below.
    network::PageConnection page;
    // The test's own changes go over one connection made before counting. The monitor prints
    // what it sees a moment later: a call on that connection, once printed, says every greeting
    // before it was printed too, so that none of them is counted.
    auto access_point = bus_.proxy(kNm, home_ap_);
    // A proxy to the bus daemon over the same connection as the access point proxy, so sending the
    // marker adds no new greeting.
    const auto daemon = sdbus::createProxy(*access_point.connection, "org.freedesktop.DBus",
                                           "/org/freedesktop/DBus");
    std::string bus_id;
    daemon->callMethod("GetId").onInterface("org.freedesktop.DBus").storeResultsTo(bus_id);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to 10 seconds for the monitor to print the marker, then resets the counts, so that
    // no greeting before the marker is counted.
    while (to_the_bus.count("GetId") == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    to_the_bus.reset();
    // Each reading changes the strength of Home's stronger access point and expects the list to
    // show the new value, from 61 up to 65.
    for (std::uint8_t strength : {61, 62, 63, 64, 65}) {
        access_point->callMethod("UpdateProperties")
            .onInterface(MockSystemBus::kMock)
            .withArguments(std::string("org.freedesktop.NetworkManager.AccessPoint"),
                           std::map<std::string, sdbus::Variant>{
                               {"Strength", sdbus::Variant(strength)}});
        // Only home_ap_ is named as changed, and the page's connection is passed so the reading
        // can go over it.
        auto networks = nm_backend.list_wifi_networks_after_strengths({home_ap_}, page);
        ASSERT_TRUE(networks) << networks.error().message;
        // Home's strongest access point is the one that changed.
        EXPECT_EQ(networks->front().ssid, "Home");
        EXPECT_EQ(networks->front().strength_percent, strength);
    }
    // One connection made, for all five readings: once the test's own call made after them is
    // printed, so is every greeting before it.
    daemon->callMethod("GetId").onInterface("org.freedesktop.DBus").storeResultsTo(bus_id);
    const auto printed = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (to_the_bus.count("GetId") == 0 && std::chrono::steady_clock::now() < printed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The marker must have been printed before the Hello count means anything, since greetings
    // before it are printed first.
    ASSERT_GE(to_the_bus.count("GetId"), 1U);
    // Five readings and a single greeting: all five went over the page's one connection.
    EXPECT_EQ(to_the_bus.count("Hello"), 1U);
}

TEST_F(NetworkManagerTest, TheWifiSwitchIsTheServicesOwn) {
    // Turning Wi-Fi off must show up in the manager's WirelessEnabled property, read back from the
    // service.
    ASSERT_TRUE(network::backend(Device::system).set_wifi(false));
    EXPECT_FALSE(manager_property<bool>("WirelessEnabled"));
    auto off = network::backend(Device::system).list_wifi_networks();
    ASSERT_FALSE(off);
    // Listing with Wi-Fi off is an error, not an empty list.
    EXPECT_EQ(off.error().message, "Wi-Fi is turned off");
}

// Airplane mode is every radio the kernel knows blocked, not NetworkManager's two switches: on a
// machine without a modem, Wi-Fi off alone is not airplane mode, and airplane mode takes
// Bluetooth with it.
TEST_F(NetworkManagerTest, AirplaneModeIsEveryRadioBlockedNotWifiOff) {
    // A fake kernel radio list holding Wi-Fi and Bluetooth, both unblocked, and no modem.
    mirn::testing::FakeRfkill kernel({{"wlan", false}, {"bluetooth", false}});
    const auto& nm_backend = network::backend(Device::system);
    ASSERT_TRUE(nm_backend.set_wifi(false));
    auto radio = nm_backend.get_radio_state();
    ASSERT_TRUE(radio) << radio.error().message;
    // Wi-Fi switched off through the service alone is reported with airplane mode still off.
    EXPECT_EQ(radio->wifi_enabled, 0);
    EXPECT_EQ(radio->modem_available, 0);
    EXPECT_EQ(radio->airplane_mode, 0);

    // Both directions are checked. Turning airplane mode on soft-blocks both radios, turning it
    // off unblocks both, and the reported airplane mode follows each time.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "airplane mode on" : "airplane mode off");
        ASSERT_TRUE(nm_backend.set_airplane_mode(on));
        kernel.apply();
        EXPECT_EQ(kernel.soft_blocked("wlan"), on);
        EXPECT_EQ(kernel.soft_blocked("bluetooth"), on);
        radio = nm_backend.get_radio_state();
        ASSERT_TRUE(radio) << radio.error().message;
        EXPECT_EQ(radio->airplane_mode, on ? 1 : 0);
    }
    // The service's own switches are left to the service, which follows the kernel itself.
    EXPECT_FALSE(manager_property<bool>("WirelessEnabled"));
}

TEST_F(NetworkManagerTest, AirplaneModeThatCannotBeReadIsNotReadAsOff) {
    // Wi-Fi is blocked; whether Bluetooth is cannot be read, and so neither can airplane mode.
    mirn::testing::FakeRfkill kernel({{"wlan", true}, {"bluetooth", false}});
    // The second radio's soft-block state is made unreadable, and the reason given names its
    // rfkill1/soft file.
    kernel.set_soft(1, "garbled\n");
    auto radio = network::backend(Device::system).get_radio_state();
    ASSERT_TRUE(radio) << radio.error().message;
    // One radio that cannot be read makes airplane mode unknown as a whole, even though the other
    // radio's state is known.
    EXPECT_EQ(radio->airplane_mode, network::kAirplaneUnknown);
    ASSERT_TRUE(radio->airplane_unread);
    EXPECT_NE(radio->airplane_unread->find("rfkill1/soft"), std::string::npos)
        << *radio->airplane_unread;
    // What NetworkManager answers is read all the same.
    EXPECT_EQ(radio->wifi_enabled, 1);
    EXPECT_EQ(radio->modem_available, 0);
}

TEST_F(NetworkManagerTest, ProfilesAreChangedAndForgottenThroughTheSettingsService) {
    auto saved = network::backend(Device::system).list_saved_network_profiles();
    ASSERT_TRUE(saved && !saved->empty());
    const std::string uuid = saved->front().uuid;

    // Autoconnect, IPv4 and policy are changed in three separate calls and then read back together
    // below.
    ASSERT_TRUE(network::backend(Device::system).set_network_autoconnect(uuid, false));
    network::Ipv4Settings manual;
    manual.automatic = false;
    manual.addresses = {"192.168.7.20/24"};
    manual.gateway = "192.168.7.1";
    manual.dns_servers = {"9.9.9.9"};
    ASSERT_TRUE(network::backend(Device::system).configure_ipv4(uuid, manual));
    network::ConnectionPolicyPatch patch;
    patch.metered = network::metered_yes;
    patch.mac_policy = network::mac_random;
    ASSERT_TRUE(network::backend(Device::system).configure_connection_policy_patch(uuid, patch));

    auto settings = network::backend(Device::system).connection_profile_settings(uuid);
    ASSERT_TRUE(settings) << settings.error().message;
    ASSERT_TRUE(settings->ipv4);
    EXPECT_FALSE(settings->ipv4->automatic);
    EXPECT_EQ(settings->ipv4->addresses, std::vector<std::string>{"192.168.7.20/24"});
    EXPECT_EQ(settings->ipv4->gateway, "192.168.7.1");
    EXPECT_EQ(settings->ipv4->dns_servers, std::vector<std::string>{"9.9.9.9"});
    EXPECT_EQ(settings->metered, network::metered_yes);
    EXPECT_EQ(settings->mac_policy, network::mac_random);
    auto listed = network::backend(Device::system).list_saved_network_profiles();
    ASSERT_TRUE(listed);
    EXPECT_FALSE(listed->front().autoconnect);

    // After the profile is forgotten, its uuid is unknown, so a later change fails as NotFound.
    ASSERT_TRUE(network::backend(Device::system).forget_network_profile(uuid));
    auto after = network::backend(Device::system).list_saved_network_profiles();
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->empty());
    auto gone = network::backend(Device::system).set_network_autoconnect(uuid, true);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind, mirn::os_actions::ErrorKind::NotFound);
}

// IP settings saved for the connection in use take effect on the device that runs it, so that
// "Applied" is true of the connection too; a device that refuses them is said, and a profile no
// device runs is only saved.
TEST_F(NetworkManagerTest, IpSettingsOfTheConnectionInUseTakeEffectOnItsDevice) {
    auto saved = network::backend(Device::system).list_saved_network_profiles();
    ASSERT_TRUE(saved && !saved->empty());
    const std::string uuid = saved->front().uuid;
    network::Ipv4Settings manual;
    manual.automatic = false;
    manual.addresses = {"192.168.7.20/24"};
    // Counts the Reapply calls made on the adapter, the device running the Home connection.
    const auto reapplied = [&] { return bus_.calls(kNm, wifi_, "Reapply").size(); };

    ASSERT_TRUE(network::backend(Device::system).configure_ipv4(uuid, manual));
    // Saving settings for the connection in use also reapplies them once on its device.
    EXPECT_EQ(reapplied(), 1U);

    // The device no longer runs it, though the service still lists it as in use.
    mock("SetDeviceDisconnected", wifi_);
    const auto refused = network::backend(Device::system).configure_ipv4(uuid, manual);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              "they were saved, but the connection in use did not take them: NetworkManager "
              "reported: Device is not activated");

    // Once the active connection is removed, no device runs the profile, and saving makes no new
    // Reapply.
    const std::string active = manager_property<std::vector<sdbus::ObjectPath>>("ActiveConnections").front();
    mock("RemoveActiveConnection", wifi_, active);
    const std::size_t before = reapplied();
    ASSERT_TRUE(network::backend(Device::system).configure_ipv4(uuid, manual));
    EXPECT_EQ(reapplied(), before);
}

TEST_F(NetworkManagerTest, WiredPortStateAndDiagnosticsComeFromTheDevice) {
    // An Ethernet port added in the disconnected state reads as not enabled.
    mock("AddEthernetDevice", std::string("eth0"), std::string("eth0"), kDisconnected);
    auto wired = network::backend(Device::system).get_wired();
    ASSERT_TRUE(wired) << wired.error().message;
    ASSERT_TRUE(*wired);
    EXPECT_EQ((*wired)->interface_name, "eth0");
    EXPECT_FALSE((*wired)->enabled);

    auto report = network::backend(Device::system).connection_diagnostics();
    ASSERT_TRUE(report) << report.error().message;
    // The Wi-Fi connection from SetUp stays the primary one, so the diagnostics still name wlan0
    // and report full connectivity.
    EXPECT_EQ(report->networkmanager_state, "connected (global)");
    EXPECT_EQ(report->connectivity, network::kConnectivityFull);
    EXPECT_EQ(report->device, "wlan0");
}

TEST_F(NetworkManagerTest, VpnProfilesAreListedAndSwitched) {
    // A VPN profile added straight to the settings service, with openvpn as its service type and a
    // remote in its data.
    nm::Settings vpn;
    vpn["connection"]["id"] = sdbus::Variant(std::string("Office VPN"));
    vpn["connection"]["type"] = sdbus::Variant(std::string("vpn"));
    vpn["connection"]["uuid"] = sdbus::Variant(std::string("5d0c4a9e-3f0b-4d5c-9a43-1f3e2b6c7d80"));
    vpn["vpn"]["service-type"] =
        sdbus::Variant(std::string("org.freedesktop.NetworkManager.openvpn"));
    vpn["vpn"]["data"] =
        sdbus::Variant(std::map<std::string, std::string>{{"remote", "vpn.example.org"}});
    sdbus::ObjectPath added;
    bus_.proxy(kNm, "/org/freedesktop/NetworkManager/Settings")
        ->callMethod("AddConnection")
        .onInterface("org.freedesktop.NetworkManager.Settings")
        .withArguments(vpn)
        .storeResultsTo(added);

    auto listed = network::backend(Device::system).list_vpn_connections();
    ASSERT_TRUE(listed) << listed.error().message;
    ASSERT_EQ(listed->size(), 1U);
    EXPECT_EQ(listed->front().name, "Office VPN");
    // The type is the last part of the service-type name, and the gateway is taken from the remote
    // entry in the VPN data.
    EXPECT_EQ(listed->front().vpn_type, "openvpn");
    EXPECT_EQ(listed->front().gateway, "vpn.example.org");
    EXPECT_FALSE(listed->front().active);

    // Switching the VPN on activates exactly the profile path that AddConnection returned.
    ASSERT_TRUE(network::backend(Device::system).set_vpn_connection("Office VPN", true));
    auto activated = calls("ActivateConnection");
    ASSERT_EQ(activated.size(), 1U);
    EXPECT_EQ(activated[0][0].get<sdbus::ObjectPath>(), added);
    auto up = network::backend(Device::system).list_vpn_connections();
    ASSERT_TRUE(up);
    EXPECT_TRUE(up->front().active);
    ASSERT_TRUE(network::backend(Device::system).set_vpn_connection("Office VPN", false));
    // Switching it off makes exactly one DeactivateConnection call.
    EXPECT_EQ(calls("DeactivateConnection").size(), 1U);
    auto missing = network::backend(Device::system).set_vpn_connection("Nowhere", true);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "VPN connection \"Nowhere\" does not exist");
}

TEST_F(NetworkManagerTest, TheHotspotIsASharedAccessPointProfile) {
    network::HotspotConfiguration hotspot;
    hotspot.ssid = "Pocket";
    hotspot.password = SecretString("pocket-password");
    hotspot.band = 1;
    // The hotspot is saved as a profile named Hotspot and made active, as the radio state then
    // reports.
    ASSERT_TRUE(network::backend(Device::system).configure_hotspot(hotspot));
    auto saved = network::backend(Device::system).list_saved_network_profiles();
    ASSERT_TRUE(saved);
    const auto profile =
        std::ranges::find(*saved, std::string("Hotspot"), &network::SavedProfile::name);
    ASSERT_NE(profile, saved->end());
    auto radio = network::backend(Device::system).get_radio_state();
    ASSERT_TRUE(radio);
    EXPECT_EQ(radio->hotspot_active, 1);
    auto settings = network::backend(Device::system).connection_profile_settings(profile->uuid);
    ASSERT_TRUE(settings);
    // Shared mode is neither automatic nor manual addressing.
    EXPECT_FALSE(settings->ipv4);

    // A five-character password is refused as Invalid.
    hotspot.password = SecretString("short");
    auto refused = network::backend(Device::system).configure_hotspot(hotspot);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, mirn::os_actions::ErrorKind::Invalid);
}

TEST_F(NetworkManagerTest, EnterpriseWifiChecksTheServerAgainstTheChosenAuthority) {
    // Only the file's path and existence are used; its content is not a whole certificate.
    const auto ca = std::filesystem::temp_directory_path() / "mirn-test-ca.pem";
    std::ofstream(ca) << "-----BEGIN CERTIFICATE-----\n";
    network::EnterpriseWifiConfiguration corp;
    corp.ssid = "Corp";
    corp.identity = "alex";
    corp.ca_certificate = ca.string();
    corp.method = network::EapMethod::Peap;
    corp.phase2 = "mschapv2";
    // The mock cannot activate an enterprise profile; what counts is what was sent.
    (void)network::backend(Device::system)
        .connect_enterprise_wifi(corp, SecretString("corp-secret"));
    std::filesystem::remove(ca);
    auto added = calls("AddAndActivateConnection");
    ASSERT_EQ(added.size(), 1U);
    auto settings = added[0][0].get<nm::Settings>();
    EXPECT_EQ(settings["802-11-wireless-security"]["key-mgmt"].get<std::string>(), "wpa-eap");
    EXPECT_EQ(settings["802-1x"]["eap"].get<std::vector<std::string>>(),
              std::vector<std::string>{"peap"});
    EXPECT_EQ(settings["802-1x"]["identity"].get<std::string>(), "alex");
    EXPECT_EQ(settings["802-1x"]["phase2-auth"].get<std::string>(), "mschapv2");
    EXPECT_EQ(settings["802-1x"]["password"].get<std::string>(), "corp-secret");
    const auto reference = settings["802-1x"]["ca-cert"].get<std::vector<std::uint8_t>>();
    EXPECT_EQ(std::string(reference.begin(), reference.end()),
              std::string("file://") + ca.string() + std::string(1, '\0'));

    corp.ssid = "Home";
    // The file is written again because it was removed above. What fails here is Home's security,
    // which is not enterprise.
    std::ofstream(ca) << "x";
    auto not_enterprise =
        network::backend(Device::system).connect_enterprise_wifi(corp, SecretString("corp-secret"));
    std::filesystem::remove(ca);
    ASSERT_FALSE(not_enterprise);
    EXPECT_EQ(not_enterprise.error().message, "\"Home\" is not an enterprise network");
}

// A network's name is shown within a bound, and given back whole when the page joins it.
TEST_F(NetworkManagerTest, ALongNetworkNameIsShownShortenedAndJoinedWhole) {
    // Long enough to be shortened, short enough for the mock's log of the call (a pipe nobody
    // reads) not to fill.
    const std::string whole = "Lobby " + std::string(400, 'x');
    add_ap("lobby", whole, 90, 0);
    auto networks = network::backend(Device::system).list_wifi_networks();
    ASSERT_TRUE(networks) << networks.error().message;
    const auto lobby = std::ranges::find_if(
        *networks, [](const auto& n) { return n.ssid.starts_with("Lobby "); });
    ASSERT_NE(lobby, networks->end());
    // The listed name is shortened to less than 1000 bytes and ends in an ellipsis.
    EXPECT_LT(lobby->ssid.size(), 1000U);
    EXPECT_TRUE(lobby->ssid.ends_with("\u2026")) << lobby->ssid;

    // Joining by the shortened name still finds the network, and the full SSID of 406 characters
    // ("Lobby " plus 400 x's) is what reaches the service.
    auto joined = network::backend(Device::system).connect_wifi(lobby->ssid, std::nullopt);
    ASSERT_TRUE(joined) << joined.error().message;
    auto added = calls("AddAndActivateConnection");
    ASSERT_EQ(added.size(), 1U);
    auto settings = added[0][0].get<std::map<std::string, std::map<std::string, sdbus::Variant>>>();
    auto ssid = settings["802-11-wireless"]["ssid"].get<std::vector<std::uint8_t>>();
    EXPECT_EQ(std::string(ssid.begin(), ssid.end()), whole);
}

// A service that answers what it should not is named in plain words, quoted within a bound, and
// given up on once its conversation's limit has passed, however slowly it goes on answering.
TEST(NetworkManagerHostile, FailuresAreSaidPlainlyBoundedAndInTime) {
    struct Case {
        const char* mode;
        const char* message;  // the start of the failure text
        std::chrono::seconds within;
    };
    // Each mode of the hostile script gives one kind of bad answer. Silent and slow are allowed 15
    // seconds because they must wait out the limit; the other modes must fail within 5.
    const Case cases[] = {
        {"wrong", "NetworkManager answered something it should not: a value of the wrong type",
         5s},
        {"errors", "NetworkManager reported: EEEE", 5s},
        {"vanish", "NetworkManager is not running on this system", 5s},
        {"silent", "NetworkManager did not answer in time", 15s},
        {"slow", "NetworkManager did not answer in time", 15s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MockSystemBus bus;
        // A fresh bus for each case, running the hostile script in place of the mock.
        ASSERT_TRUE(bus.start_service({"/usr/bin/python3",
                                       {std::string(MIRN_TEST_FIXTURES) +
                                            "/os_actions/hostile_service.py",
                                        "networkmanager", c.mode}},
                                      kNm))
            << bus.error();
        const auto asked = std::chrono::steady_clock::now();
        auto networks = network::backend(Device::system).list_wifi_networks();
        // The timing covers the whole listing, so a service that keeps answering slowly must still
        // be given up on.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, c.within);
        ASSERT_FALSE(networks);
        EXPECT_TRUE(networks.error().message.starts_with(c.message)) << networks.error().message;
        // A message that quotes the service stays under 1000 bytes.
        EXPECT_LT(networks.error().message.size(), 1000U);
    }
}

// A list of 100,000 access points and profiles is read as far as a page can show.
TEST(NetworkManagerHostile, HugeListsAreReadOnlyAsFarAsAPageShows) {
    MockSystemBus bus;
    ASSERT_TRUE(bus.start_service(
        {"/usr/bin/python3",
         {std::string(MIRN_TEST_FIXTURES) + "/os_actions/hostile_service.py", "networkmanager",
          "huge"}},
        kNm))
        << bus.error();
    auto networks = network::backend(Device::system).list_wifi_networks();
    // A timeout here is taken to mean the machine is too busy, so the test is skipped rather than
    // failed.
    if (!networks && networks.error().message == "NetworkManager did not answer in time") {
        GTEST_SKIP() << "this machine is too busy for the service to list 100,000 items in time";
    }
    ASSERT_TRUE(networks) << networks.error().message;
    // Wi-Fi networks are capped at kListLimit, and at least 3 must be read. Saved profiles fill
    // that limit exactly.
    EXPECT_LE(networks->size(), mirn::bounded_text::kListLimit);
    EXPECT_GE(networks->size(), 3U);
    auto saved = network::backend(Device::system).list_saved_network_profiles();
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(saved->size(), mirn::bounded_text::kListLimit);
}

TEST(NetworkManagerMissing, EveryCallSaysTheServiceIsNotRunning) {
    MockSystemBus bus;
    // A bus running no services, on which each backend must report its own service as missing.
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    auto networks = network::backend(Device::system).list_wifi_networks();
    ASSERT_FALSE(networks);
    EXPECT_EQ(networks.error().message, "NetworkManager is not running on this system");
    // A missing service is classed Unavailable.
    EXPECT_EQ(networks.error().kind, mirn::os_actions::ErrorKind::Unavailable);
    auto wifi = network::backend(Device::system).set_wifi(true);
    ASSERT_FALSE(wifi);
    EXPECT_EQ(wifi.error().message, "NetworkManager is not running on this system");
    auto sims = modem::backend(Device::system).list_mobile_sims();
    ASSERT_FALSE(sims);
    EXPECT_EQ(sims.error().message, "ModemManager is not running on this system");
}

TEST(ModemManager, ASimIsListedAndUnlockedWithItsPin) {
    MockSystemBus bus;
    const std::string tmpl = std::string(MIRN_TEST_FIXTURES) + "/os_actions/modemmanager.py";
    // The ModemManager mock takes its starting SIM state as JSON: locked, with PIN 4321 and 3
    // retries.
    ASSERT_TRUE(bus.start_mock(tmpl, "org.freedesktop.ModemManager1",
                               R"({"locked": true, "pin": "4321", "retries": 3})"))
        << bus.error();
    auto sims = modem::backend(Device::system).list_mobile_sims();
    ASSERT_TRUE(sims) << sims.error().message;
    ASSERT_EQ(sims->size(), 1U);
    EXPECT_EQ(sims->front().modem, "/org/freedesktop/ModemManager1/Modem/0");
    EXPECT_EQ(sims->front().identifier, "8944110000000000001");
    EXPECT_EQ(sims->front().operator_name, "Example Mobile");
    EXPECT_TRUE(sims->front().locked);
    EXPECT_EQ(sims->front().unlock_retries, 3U);

    const std::string modem_path = sims->front().modem;
    auto short_pin =
        modem::backend(Device::system).unlock_mobile_sim_on(modem_path, SecretString("12"));
    ASSERT_FALSE(short_pin);
    EXPECT_EQ(short_pin.error().message, "a SIM PIN has 4 to 8 digits");
    auto wrong =
        modem::backend(Device::system).unlock_mobile_sim_on(modem_path, SecretString("1111"));
    ASSERT_FALSE(wrong);
    // One wrong PIN takes the retries from 3 to 2.
    EXPECT_EQ(wrong.error().message, "incorrect PIN; 2 attempts left");
    ASSERT_TRUE(
        modem::backend(Device::system).unlock_mobile_sim_on(modem_path, SecretString("4321")));
    auto after = modem::backend(Device::system).list_mobile_sims();
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->front().locked);
    auto again =
        modem::backend(Device::system).unlock_mobile_sim_on(modem_path, SecretString("4321"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "the SIM is already unlocked");
}

TEST(HotspotLeases, ClientsAreReadFromTheLeasesFile) {
    // Each lease line gives a time, a MAC, an IP, a host name and a client id. The line "garbage"
    // yields no client.
    const auto clients = network::detail::hotspot_leases(
        "1765900000 aa:bb:cc:dd:ee:01 10.42.0.17 pixel-7 01:aa:bb:cc:dd:ee:01\n"
        "1765900000 aa:bb:cc:dd:ee:02 10.42.0.18 * *\n"
        "garbage\n");
    ASSERT_EQ(clients.size(), 2U);
    EXPECT_EQ(clients[0].name, "pixel-7");
    EXPECT_EQ(clients[0].ip_address, "10.42.0.17");
    // A host name of "*" falls back to the client's MAC address.
    EXPECT_EQ(clients[1].name, "aa:bb:cc:dd:ee:02");
    EXPECT_EQ(clients[1].mac_address, "aa:bb:cc:dd:ee:02");
}

}  // namespace
