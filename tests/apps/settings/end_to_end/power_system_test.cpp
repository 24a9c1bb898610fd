// The Power section of the real program on the machine's own services, without a simulated
// device: UPower and the power-profiles service are mocks on a system bus of the test's own.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "shared/bus_calls.hpp"
#include "shared/mock_system_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using mirn::testing::MockSystemBus;
using nlohmann::json;

constexpr const char* kPowerOnTheSystem = "settings.section:power";
constexpr const char* kUPowerName = "org.freedesktop.UPower";
constexpr const char* kUPowerObject = "/org/freedesktop/UPower";
constexpr const char* kUPowerDeviceInterface = "org.freedesktop.UPower.Device";
constexpr const char* kProfilesName = "net.hadess.PowerProfiles";
constexpr const char* kProfilesObject = "/net/hadess/PowerProfiles";

class PowerOnTheSystem : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(bus_.address().empty()) << bus_.error(); }

    // UPower with a laptop battery at 64 %, discharging with 2 h 30 min left, a charge history
    // of six hours, and the 80 % threshold the system configured; and the power-profiles
    // service on Balanced.
    void start_services(const std::string& enable_code =
                            "self.props['org.freedesktop.UPower.Device']"
                            "['ChargeThresholdEnabled'] = dbus.Boolean(args[0], variant_level=1)") {
        ASSERT_TRUE(bus_.start_mock("upower", kUPowerName)) << bus_.error();
        battery_ = bus_.mock_call(kUPowerName, kUPowerObject, "AddDischargingBattery",
                        std::string("battery_BAT0"), std::string("Framework 61Wh"), 64.0,
                        std::int64_t{9000});
        using Props = std::map<std::string, sdbus::Variant>;
        bus_.mock_call(kUPowerName, kUPowerObject, "SetDeviceProperties", sdbus::ObjectPath(battery_),
             Props{{"EnergyFull", sdbus::Variant(55.0)}});
        bus_.mock_call(kUPowerName, battery_, "AddProperties", std::string(kUPowerDeviceInterface),
             Props{{"NativePath", sdbus::Variant(std::string("BAT0"))},
                   {"EnergyFullDesign", sdbus::Variant(61.0)},
                   {"ChargeCycles", sdbus::Variant(std::int32_t{87})},
                   {"HasHistory", sdbus::Variant(true)},
                   {"ChargeThresholdSupported", sdbus::Variant(true)},
                   {"ChargeThresholdEnabled", sdbus::Variant(false)},
                   {"ChargeStartThreshold", sdbus::Variant(std::uint32_t{0})},
                   {"ChargeEndThreshold", sdbus::Variant(std::uint32_t{80})}});
        std::string history = "ret = [";
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        for (int i = 24; i >= 0; --i) {
            history += "(" + std::to_string(now - i * 900) + ", " + std::to_string(64 + i) +
                       ".0, 2), ";
        }
        history += "]";
        bus_.mock_call(kUPowerName, battery_, "AddMethod", std::string(kUPowerDeviceInterface),
             std::string("GetHistory"), std::string("suu"), std::string("a(udu)"), history);
        bus_.mock_call(kUPowerName, battery_, "AddMethod", std::string(kUPowerDeviceInterface),
             std::string("EnableChargeThreshold"), std::string("b"), std::string(""),
             enable_code);
        ASSERT_TRUE(bus_.start_mock("power_profiles_daemon", kProfilesName)) << bus_.error();
    }

    void launch() {
        ASSERT_TRUE(
            app_.launch(std::chrono::seconds(20),
                        {"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus_.address()}))
            << app_.error();
        ASSERT_EQ(run(kPowerOnTheSystem, "open")["state"], "completed");
    }


    json run(const std::string& resource, const std::string& action,
             const std::string& args = "{}") {
        return testing::finished(app_, testing::invoke(app_, resource, action, args));
    }
    bool shows(const std::string& text) { return testing::shows_soon(app_, text); }

    MockSystemBus bus_;
    testing::RunningApp app_;
    std::string battery_;
};

TEST_F(PowerOnTheSystem, TheBatteryItsHistoryAndTheProfileComeFromTheServices) {
    start_services();
    launch();
    for (const char* text :
         {"64%", "Discharging · 2 h 30 min left", "87", "90%",
          "Charge history · last 30 days · sampled at most every 15 minutes. Device names and "
          "serial numbers are never stored.",
          "This laptop exposes a discrete conservation mode, so only its real hardware "
          "choices are offered."}) {
        EXPECT_TRUE(shows(text)) << text;
    }
    // Nothing of the simulated laptop.
    const std::string tree = testing::accessibility(app_).dump();
    for (const char* invented : {"78%", "Back-UPS ES 700", "MX Master 3S"}) {
        EXPECT_EQ(tree.find(invented), std::string::npos) << invented;
    }
    EXPECT_FALSE(bus_.calls(kUPowerName, battery_, "GetHistory").empty());
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-power-upower"));

    const json profile = run(kPowerOnTheSystem, "profile", R"({"choice":"Performance"})");
    EXPECT_EQ(profile["state"], "completed") << profile;
    EXPECT_EQ(profile["output"], "Performance is now active.");
    EXPECT_EQ(bus_.property<std::string>(kProfilesName, kProfilesObject, kProfilesName,
                                    "ActiveProfile"),
              "performance");
}

// While the page is open it follows what the services announce: the battery's charge (its own,
// though UPower's display copy of it lags), the profile another program chose, and the battery
// service gone.
TEST_F(PowerOnTheSystem, ThePageFollowsTheServicesWhileItIsOpen) {
    start_services();
    bus_.mock_call(kUPowerName, kUPowerObject, "SetupDisplayDevice", std::uint32_t{2},
                   std::uint32_t{2}, 64.0, 35.2, 55.0, 9.0, std::int64_t{9000}, std::int64_t{0},
                   true, std::string(""), std::uint32_t{1});
    launch();
    ASSERT_TRUE(shows("64%"));
    auto profile = [&] {
        const json node = testing::node_with_id(testing::accessibility(app_), "power.profile");
        return node.is_object() ? node.value("value", std::string()) : std::string();
    };
    ASSERT_EQ(profile(), "Balanced");

    using Props = std::map<std::string, sdbus::Variant>;
    bus_.mock_call(kUPowerName, kUPowerObject, "SetDeviceProperties", sdbus::ObjectPath(battery_),
                   Props{{"Percentage", sdbus::Variant(41.0)}});
    EXPECT_TRUE(shows("41%"));
    EXPECT_FALSE(testing::tree_shows(testing::accessibility(app_), "64%"));

    bus_.proxy(kProfilesName, kProfilesObject)
        ->setProperty("ActiveProfile")
        .onInterface(kProfilesName)
        .toValue(std::string("performance"));
    EXPECT_TRUE(testing::becomes([&] { return profile() == "Performance"; })) << profile();

    ASSERT_TRUE(bus_.stop_mock(kUPowerName)) << bus_.error();
    EXPECT_TRUE(shows("Battery information is unavailable: UPower is not running on this system."))
        << testing::accessibility(app_).dump();
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-power-service-gone"));
}

// An open page beside a UPower that talks as one does: its poll renews the battery's update
// time and voltage, which the page does not show, and costs no reading; nor does the mock's log
// of the calls the page's own reading made. A charge that does change, read while the person
// holds the Power mode list open, leaves the list open.
TEST_F(PowerOnTheSystem, AnIdlePageReadsForWhatItShowsAndKeepsAnOpenList) {
    using namespace std::chrono_literals;
    using Props = std::map<std::string, sdbus::Variant>;
    start_services();
    mirn::testing::BusCalls calls(bus_.address(), kUPowerName);
    ASSERT_TRUE(calls.started());
    launch();
    ASSERT_TRUE(shows("64%"));
    std::this_thread::sleep_for(2s);
    bus_.mock_call(kUPowerName, battery_, "AddProperties", std::string(kUPowerDeviceInterface),
                   Props{{"UpdateTime", sdbus::Variant(std::uint64_t{1700000000})},
                         {"Voltage", sdbus::Variant(12.0)}});
    calls.reset();
    for (int i = 0; i < 20; ++i) {
        bus_.mock_call(kUPowerName, kUPowerObject, "SetDeviceProperties",
                       sdbus::ObjectPath(battery_),
                       Props{{"UpdateTime", sdbus::Variant(std::uint64_t(1700000000 + i))},
                             {"Voltage", sdbus::Variant(12.0 + 0.01 * i)}});
        std::this_thread::sleep_for(250ms);
    }
    std::this_thread::sleep_for(1s);
    EXPECT_LE(calls.count("EnumerateDevices"), 1u);
    EXPECT_LE(calls.count("GetHistory"), 1u);

    const auto list_open = [&] {
        const json node = testing::node_with_id(testing::accessibility(app_), "power.profile");
        if (!node.is_object()) return false;
        const std::string actions = node["actions"].dump();
        return actions.find("collapse") != std::string::npos;
    };
    ASSERT_EQ(testing::finished(app_, testing::activate(app_, "power.profile", "expand", {}))
                  ["state"],
              "completed");
    ASSERT_TRUE(testing::becomes(list_open));
    for (const double charge : {63.0, 62.0, 61.0}) {
        bus_.mock_call(kUPowerName, kUPowerObject, "SetDeviceProperties",
                       sdbus::ObjectPath(battery_), Props{{"Percentage", sdbus::Variant(charge)}});
        EXPECT_TRUE(shows(std::to_string(static_cast<int>(charge)) + "%"));
        EXPECT_TRUE(list_open()) << "the list closed when " << charge << "% was read";
    }
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-power-list-open-while-reading"));
}

TEST_F(PowerOnTheSystem, TheChargeCapIsTheThresholdTheServiceSwitchesAndConfirms) {
    start_services();
    launch();
    // The section offers the cap once the battery service's answer has come in.
    const auto resource = testing::resource_when(app_, kPowerOnTheSystem, [](const json& power) {
        return testing::action_of(power, "set-charge-cap") != nullptr;
    });
    const json* cap = testing::action_of(resource, "set-charge-cap");
    ASSERT_NE(cap, nullptr) << resource;
    EXPECT_EQ((*cap)["input"]["properties"]["percent"]["enum"],
              json::parse(R"(["80%", "100%"])"));

    const json capped = run(kPowerOnTheSystem, "set-charge-cap", R"({"percent":"80%"})");
    EXPECT_EQ(capped["state"], "completed") << capped;
    EXPECT_EQ(capped["output"], "hardware confirmed a 80% charge cap");
    EXPECT_TRUE(
        bus_.property<bool>(kUPowerName, battery_, kUPowerDeviceInterface, "ChargeThresholdEnabled"));
    EXPECT_TRUE(shows("Hardware confirmed a 80% charge cap."));

    // The action offers only the thresholds' caps; an operation sent past it is refused by the
    // executor, which judges it by the battery as last read, never waiting for the service.
    const json refused = testing::finished(
        app_, testing::start_operation(app_, "settings.power-operation", testing::kEffect,
                                       R"({"SetChargeLimit":{"percent":60}})"));
    EXPECT_EQ(refused["state"], "failed") << refused;
    EXPECT_EQ(refused["message"], "battery charge-cap control is unavailable on this device");
}

TEST_F(PowerOnTheSystem, ACapTheServiceRefusesThisUserIsNotReportedAsConfirmed) {
    start_services(
        "raise dbus.exceptions.DBusException('Not authorized', "
        "name='org.freedesktop.UPower.PermissionDenied')");
    launch();
    const json capped = run(kPowerOnTheSystem, "set-charge-cap", R"({"percent":"80%"})");
    EXPECT_EQ(capped["state"], "failed") << capped;
    const std::string refusal =
        "Charge cap was not applied: only an administrator may change the charge cap on this "
        "system (UPower refused this user)";
    EXPECT_EQ(capped["message"], refusal);
    EXPECT_TRUE(shows(refusal));
    EXPECT_EQ(testing::accessibility(app_).dump().find("Hardware confirmed"), std::string::npos);
    EXPECT_FALSE(
        bus_.property<bool>(kUPowerName, battery_, kUPowerDeviceInterface, "ChargeThresholdEnabled"));
}

TEST_F(PowerOnTheSystem, AMachineWithoutABatteryRunsOnMainsPower) {
    ASSERT_TRUE(bus_.start_mock("upower", kUPowerName)) << bus_.error();
    bus_.mock_call(kUPowerName, kUPowerObject, "AddAC", std::string("line_power_AC"),
                   std::string("AC"));
    ASSERT_TRUE(bus_.start_mock("power_profiles_daemon", kProfilesName)) << bus_.error();
    launch();
    EXPECT_TRUE(shows("AC power"));
    EXPECT_TRUE(shows("This device has no battery — it runs on mains power, so charge and "
                      "battery-saver settings don't apply."));
    const std::string tree = testing::accessibility(app_).dump();
    EXPECT_EQ(tree.find("Charge cap"), std::string::npos);
    const auto resource = json::parse(app_.call("Resource", kPowerOnTheSystem));
    EXPECT_EQ(testing::action_of(resource, "set-charge-cap"), nullptr);
}

TEST_F(PowerOnTheSystem, AnActiveProfileTheServiceCannotNameIsNotShownAsChosen) {
    ASSERT_TRUE(bus_.start_mock("upower", kUPowerName)) << bus_.error();
    ASSERT_TRUE(
        bus_.start_mock("power_profiles_daemon", kProfilesName, R"({"ActiveProfile": "turbo"})"))
        << bus_.error();
    launch();
    EXPECT_TRUE(
        shows("Power-profile service is unavailable: power-profiles-daemon gave an answer "
              "this program does not understand: an unknown active profile \"turbo\"."))
        << testing::accessibility(app_).dump();
    // The list is there, but which of its profiles is active nobody said: nothing is shown as
    // chosen and the list cannot be pressed.
    const json page = testing::accessibility(app_);
    const json profile = testing::node_with_id(page, "power.profile");
    ASSERT_FALSE(profile.is_null()) << page;
    EXPECT_EQ(profile["states"]["enabled"], false) << profile;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-power-profile-unread"));

    // Asked from outside for the list's first profile, the service is told, not skipped.
    const json chosen = run(kPowerOnTheSystem, "profile", R"({"choice":"Power Saver"})");
    EXPECT_EQ(chosen["state"], "completed") << chosen;
    EXPECT_EQ(
        bus_.property<std::string>(kProfilesName, kProfilesObject, kProfilesName, "ActiveProfile"),
        "power-saver");
}

// A profile chosen while the power-profiles service does not answer waits for it, and its
// failure, seconds later, moves nothing the person sees: the page stays where it was.
TEST_F(PowerOnTheSystem, AProfileTheServiceNeverAnswersMovesNothingInView) {
    ASSERT_NO_FATAL_FAILURE(start_services());
    launch();
    const auto place = [&](const std::string& id) {
        return testing::node_with_id(testing::accessibility(app_), id)["bounds"];
    };
    ASSERT_TRUE(testing::becomes([&] { return place("power.profile").is_array(); }))
        << testing::accessibility(app_).dump().substr(0, 3000);
    // The service's one loop sleeps in a call nobody waits for: every later call waits.
    auto root = bus_.proxy(kProfilesName, kProfilesObject);
    root->callMethod("AddMethod")
        .onInterface(MockSystemBus::kMock)
        .withArguments(std::string("org.freedesktop.DBus.Mock.Silence"), std::string("Sleep"),
                       std::string(), std::string(), std::string("time.sleep(40)"));
    auto sleep = root->createMethodCall("org.freedesktop.DBus.Mock.Silence", "Sleep");
    sleep.dontExpectReply();
    root->callMethod(sleep);

    // The card's heading stands above all the change may bring; the switch below the profile
    // may move down for what is said under it, never up with a scrolled page.
    const auto heading = [&] {
        const auto node = testing::find_node(testing::accessibility(app_), [](const json& n) {
            return n["label"] == "Power profile";
        });
        return node ? (*node)["bounds"] : json();
    };
    const json above = heading();
    const json suspend = place("power.auto_suspend");
    ASSERT_TRUE(above.is_array() && suspend.is_array());
    const json chosen = testing::activate(app_, "power.profile", "set-value", "Power Saver");
    ASSERT_NE(chosen.value("state", ""), "failed") << chosen;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool refused = false;
    while (std::chrono::steady_clock::now() < limit && !refused) {
        refused = testing::tree_says(testing::accessibility(app_), "\"Profile\" was not saved");
        ASSERT_EQ(heading(), above);
        ASSERT_GE(place("power.auto_suspend")[1].get<double>(), suspend[1].get<double>());
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_TRUE(refused) << testing::accessibility(app_).dump();
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-power-profile-unanswered"));
}

TEST_F(PowerOnTheSystem, WithoutTheServicesThePageSaysSoAndShowsNoMainsPower) {
    launch();
    EXPECT_TRUE(shows("Battery information is unavailable: UPower is not running on this system."))
        << testing::accessibility(app_).dump();
    EXPECT_TRUE(shows("Power-profile service unavailable"));
    EXPECT_TRUE(
        shows("Power-profile service is unavailable: power-profiles-daemon is not running on this "
              "system."));
    const std::string tree = testing::accessibility(app_).dump();
    EXPECT_EQ(tree.find("AC power"), std::string::npos);
    const auto resource = json::parse(app_.call("Resource", kPowerOnTheSystem));
    EXPECT_EQ(testing::action_of(resource, "set-charge-cap"), nullptr);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-power-no-services"));
}

}  // namespace
}  // namespace settings
