// The battery and power-profile operations against mocks of UPower and the power-profiles
// service on a system bus of the test's own, and the charge-threshold files in a folder of the
// test's own.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "os_actions/power/battery_backend.hpp"
#include "os_actions/power/charge_sysfs.hpp"
#include "os_actions/power/power_backend.hpp"
#include "shared/mock_system_bus.hpp"

namespace {

using mirn::os_actions::Device;

using mirn::testing::MockSystemBus;
namespace battery = mirn::os_actions::battery;
namespace power = mirn::os_actions::power;
using Props = std::map<std::string, sdbus::Variant>;

// Bus names and object paths of the two mocked services, used for every mock call and read-back
// below.
constexpr const char* kUPower = "org.freedesktop.UPower";
constexpr const char* kUPowerPath = "/org/freedesktop/UPower";
constexpr const char* kUPowerDevice = "org.freedesktop.UPower.Device";
constexpr const char* kProfiles = "net.hadess.PowerProfiles";
constexpr const char* kProfilesPath = "/net/hadess/PowerProfiles";

// A fixture that only owns the mock bus. Tests that start no mock on it see a system bus where
// neither service is running.
class PowerBusTest : public ::testing::Test {
  protected:
    MockSystemBus bus_;
};

// UPower with a laptop battery at 64 %, charging, that keeps a charge history and offers the
// charge thresholds the system configured (75 to 80 %), a wireless mouse and mains power.
class UPowerTest : public PowerBusTest {
  protected:
    // The mock's AddChargingBattery returns the new battery's object path, which is kept in
    // battery_. Every later set, add and device_method call on the battery depends on it, so
    // nothing may use those helpers before SetUp has run.
    void SetUp() override {
        ASSERT_TRUE(bus_.start_mock("upower", kUPower)) << bus_.error();
        battery_ =
            bus_.mock_call(kUPower, kUPowerPath, "AddChargingBattery", std::string("battery_BAT0"),
                           std::string("5B10W51867"), 64.0, std::int64_t{3600});
        set(battery_, {{"EnergyFull", sdbus::Variant(47.5)}});
        add(battery_, {{"NativePath", sdbus::Variant(std::string("BAT0"))},
                       {"Vendor", sdbus::Variant(std::string("SMP"))},
                       {"Technology", sdbus::Variant(std::uint32_t{2})},
                       {"EnergyFullDesign", sdbus::Variant(57.0)},
                       {"ChargeCycles", sdbus::Variant(std::int32_t{214})},
                       {"HasHistory", sdbus::Variant(true)},
                       {"ChargeThresholdSupported", sdbus::Variant(true)},
                       {"ChargeThresholdEnabled", sdbus::Variant(false)},
                       {"ChargeStartThreshold", sdbus::Variant(std::uint32_t{75})},
                       {"ChargeEndThreshold", sdbus::Variant(std::uint32_t{80})}});
        // The four samples include one with time 0 and one at 140 %, both of which the reader must
        // drop. The two that are kept come back newest first, in the order the service sends them.
        device_method("GetHistory", "suu", "a(udu)",
                      "ret = [(1700001800, 61.5, 1), (1700000000, 58.0, 2), (0, 50.0, 0), "
                      "(1700000900, 140.0, 1)]");
        // The mocked method stores its argument in ChargeThresholdEnabled, so a test can read back
        // exactly what the backend asked for.
        device_method("EnableChargeThreshold", "b", "",
                      "self.props['org.freedesktop.UPower.Device']['ChargeThresholdEnabled'] = "
                      "dbus.Boolean(args[0], variant_level=1)");
        // Type 5 with PowerSupply false is the wireless mouse, which power_devices must list under
        // the kind "mouse".
        const std::string mouse = bus_.mock_call(
            kUPower, kUPowerPath, "AddDischargingBattery", std::string("mouse_hidpp"),
            std::string("MX Master 3S"), 55.0, std::int64_t{0});
        set(mouse,
            {{"Type", sdbus::Variant(std::uint32_t{5})}, {"PowerSupply", sdbus::Variant(false)}});
        // Mains power is registered so that the tests can check that power_devices leaves it out.
        bus_.mock_call(kUPower, kUPowerPath, "AddAC", std::string("line_power_AC"),
                       std::string("AC"));
        // The display device carries 64 %, 30.4 Wh and 12.0 W. These are the figures read_battery
        // must report once a second battery is present.
        bus_.mock_call(kUPower, kUPowerPath, "SetupDisplayDevice", std::uint32_t{2},
                       std::uint32_t{1}, 64.0, 30.4, 47.5, 12.0, std::int64_t{0},
                       std::int64_t{3600}, true, std::string(""), std::uint32_t{1});
    }

    // Properties the template's device does not have yet.
    void add(const std::string& path, const Props& properties) {
        bus_.mock_call(kUPower, path, "AddProperties", std::string(kUPowerDevice), properties);
    }
    // Unlike add, this goes to the UPower manager path with the device path as an argument, and
    // changes properties the device already has.
    void set(const std::string& path, const Props& properties) {
        bus_.mock_call(kUPower, kUPowerPath, "SetDeviceProperties", sdbus::ObjectPath(path),
                       properties);
    }

    // Adds or replaces a method on the battery object. The in and out values are D-Bus signatures
    // and code is the method's body. Tests call it again to swap in a different GetHistory or
    // EnableChargeThreshold.
    void device_method(const std::string& name, const std::string& in, const std::string& out,
                       const std::string& code) {
        bus_.mock_call(kUPower, battery_, "AddMethod", std::string(kUPowerDevice), name, in, out,
                       code);
    }

    std::string battery_;
};

TEST_F(UPowerTest, TheBatteryIsTheServicesSystemBatteryWithItsOwnCharge) {
    // Technology 2 must read as "Li-polymer". The charge limit is absent because
    // ChargeThresholdEnabled is false. The 3600 s to full are shown as 1 h 0 min.
    auto info = battery::backend(Device::system).read_battery();
    ASSERT_TRUE(info) << info.error().message;
    EXPECT_TRUE(info->present);
    EXPECT_EQ(info->percentage, 64);
    EXPECT_EQ(info->state, battery::ChargeState::Charging);
    EXPECT_EQ(info->seconds_to_full, 3600);
    EXPECT_EQ(info->cycle_count, 214U);
    EXPECT_EQ(info->health_percent(), 83);
    EXPECT_EQ(info->vendor, "SMP");
    EXPECT_EQ(info->model, "5B10W51867");
    EXPECT_EQ(info->technology, "Li-polymer");
    EXPECT_EQ(info->charge_limit, std::nullopt);
    EXPECT_EQ(info->summary(), "Charging · 1 h 0 min until full");
}

// The display device is UPower's copy of the machine's charge, renewed after the batteries: a
// battery that has moved on while the copy has not must read the same as its own line under
// "Power devices", and with two batteries the charge is the copy's sum.
TEST_F(UPowerTest, TheChargeIsTheBatterysOwnUnlessTheMachineRunsOnSeveral) {
    set(battery_, {{"Percentage", sdbus::Variant(41.0)}});
    auto info = battery::backend(Device::system).read_battery();
    ASSERT_TRUE(info) << info.error().message;
    EXPECT_EQ(info->percentage, 41);
    auto devices = battery::backend(Device::system).power_devices();
    ASSERT_TRUE(devices) << devices.error().message;
    const auto laptop = std::ranges::find(*devices, std::string("battery"),
                                          &battery::PowerDevice::kind);
    ASSERT_NE(laptop, devices->end());
    EXPECT_EQ(laptop->percentage, info->percentage);

    // With BAT1 at 20 % added, read_battery switches to the display device's figures: 64 %, 30.4
    // Wh and 12 W, taken from neither battery alone.
    bus_.mock_call(kUPower, kUPowerPath, "AddDischargingBattery", std::string("battery_BAT1"),
                   std::string("01AV431"), 20.0, std::int64_t{1800});
    info = battery::backend(Device::system).read_battery();
    ASSERT_TRUE(info) << info.error().message;
    EXPECT_EQ(info->percentage, 64);
    EXPECT_EQ(info->energy_wh, 30.4);
    EXPECT_EQ(info->energy_rate_w, 12.0);
}

TEST_F(UPowerTest, PowerDevicesLeaveMainsPowerOut) {
    auto devices = battery::backend(Device::system).power_devices();
    ASSERT_TRUE(devices) << devices.error().message;
    // The battery and the mouse are listed, while the AC line is not. Their order is not assumed,
    // so each one is picked out by its kind.
    ASSERT_EQ(devices->size(), 2U);
    const auto& laptop = (*devices)[0].kind == "battery" ? (*devices)[0] : (*devices)[1];
    const auto& mouse = (*devices)[0].kind == "battery" ? (*devices)[1] : (*devices)[0];
    EXPECT_EQ(laptop.name, "BAT0");
    EXPECT_EQ(laptop.model, "5B10W51867");
    EXPECT_EQ(laptop.percentage, 64);
    EXPECT_EQ(laptop.state, "charging");
    EXPECT_FALSE(laptop.is_ups);
    EXPECT_EQ(mouse.kind, "mouse");
    EXPECT_EQ(mouse.name, "mouse_hidpp");
    EXPECT_EQ(mouse.state, "discharging");
}

TEST_F(UPowerTest, TheHistoryIsTheDaemonsChargeRecordOverThirtyDays) {
    auto history = battery::backend(Device::system).charge_history();
    ASSERT_TRUE(history) << history.error().message;
    // A sample without a time, or with a charge past 100, is no sample.
    ASSERT_EQ(history->size(), 2U);
    EXPECT_EQ((*history)[0].time, 1700001800);
    EXPECT_EQ((*history)[0].percent, 61.5);
    EXPECT_EQ((*history)[1].time, 1700000000);
    // One call, asking for "charge" over 30 days (2,592,000 s) in 30 × 24 × 4 = 2880 points, which
    // is one point every 15 minutes.
    auto calls = bus_.calls(kUPower, battery_, "GetHistory");
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0][0].get<std::string>(), "charge");
    EXPECT_EQ(calls[0][1].get<std::uint32_t>(), 30U * 24 * 3600);
    EXPECT_EQ(calls[0][2].get<std::uint32_t>(), 30U * 24 * 4);

    set(battery_, {{"HasHistory", sdbus::Variant(false)}});
    history = battery::backend(Device::system).charge_history();
    ASSERT_TRUE(history) << history.error().message;
    EXPECT_TRUE(history->empty());
}

// What the Power page shows comes from one conversation: the devices are listed once for the
// battery, the list and the cap. What the service sends is bounded as it is read: a name to 200
// characters, the history to the points asked for however many it answers.
TEST_F(UPowerTest, TheWholeSupplyIsReadInOneConversationAndBoundedAsItIsRead) {
    // A 1 MiB vendor name must come back as 199 characters plus an ellipsis, 200 characters in
    // all.
    const std::string long_name(1024 * 1024, 'S');
    set(battery_, {{"Vendor", sdbus::Variant(long_name)}});
    // 10,000 samples one minute apart, oldest first. Only the first kHistoryPoints of the answer
    // are kept, so the last one kept lies (kHistoryPoints − 1) × 60 s after the first.
    device_method("GetHistory", "suu", "a(udu)",
                  "ret = [(1700000000 + i * 60, 50.0, 2) for i in range(10000)]");
    // The count is taken before the read, so the test does not depend on how many enumerations
    // came earlier; exactly one more must follow.
    const auto enumerated = bus_.calls(kUPower, kUPowerPath, "EnumerateDevices").size();

    auto supply = battery::backend(Device::system).read_power_supply();
    ASSERT_TRUE(supply) << supply.error().message;
    EXPECT_EQ(bus_.calls(kUPower, kUPowerPath, "EnumerateDevices").size(), enumerated + 1);
    EXPECT_TRUE(supply->battery.present);
    EXPECT_EQ(supply->battery.percentage, 64);
    EXPECT_EQ(supply->battery.vendor, std::string(199, 'S') + "\u2026");
    EXPECT_EQ(supply->devices.size(), 2U);
    ASSERT_TRUE(supply->capability) << supply->capability.error().message;
    // Thresholds of 75 to 80 % offer two caps: the configured end of 80, or no cap at 100.
    EXPECT_EQ(supply->capability->supported_percentages, (std::vector<std::uint32_t>{80, 100}));
    ASSERT_EQ(supply->history.size(), battery::kHistoryPoints);
    EXPECT_EQ(supply->history.front().time, 1700000000);
    EXPECT_EQ(supply->history.back().time,
              1700000000 + static_cast<std::int64_t>(battery::kHistoryPoints - 1) * 60);
}

TEST_F(UPowerTest, TheCapIsTheConfiguredThresholdSwitchedOnAndConfirmedByTheService) {
    auto capability = battery::backend(Device::system).charge_capability();
    ASSERT_TRUE(capability) << capability.error().message;
    EXPECT_EQ(capability->supported_percentages, (std::vector<std::uint32_t>{80, 100}));
    // With the thresholds disabled, the current cap is 100.
    EXPECT_EQ(capability->current, 100U);
    EXPECT_EQ(capability->kind, battery::ChargeControlKind::PairedThresholds);

    // Setting 80 switches the thresholds on, and read_battery then reports the limit. Setting 100
    // switches them off again, which gives the two calls, true and then false.
    auto set_cap = battery::backend(Device::system).set_charge_limit_checked(80);
    ASSERT_TRUE(set_cap) << set_cap.error().message;
    EXPECT_EQ(set_cap->current, 80U);
    EXPECT_TRUE(bus_.property<bool>(kUPower, battery_, kUPowerDevice, "ChargeThresholdEnabled"));
    EXPECT_EQ(battery::backend(Device::system).read_battery()->charge_limit, 80U);

    set_cap = battery::backend(Device::system).set_charge_limit_checked(100);
    ASSERT_TRUE(set_cap) << set_cap.error().message;
    EXPECT_FALSE(bus_.property<bool>(kUPower, battery_, kUPowerDevice, "ChargeThresholdEnabled"));
    auto calls = bus_.calls(kUPower, battery_, "EnableChargeThreshold");
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_TRUE(calls[0][0].get<bool>());
    EXPECT_FALSE(calls[1][0].get<bool>());

    // A cap the thresholds do not give is refused before the service is asked.
    EXPECT_EQ(battery::backend(Device::system).set_charge_limit_checked(60).error().message,
              "the hardware does not support a 60% charge cap");
    // The count is still two, so the refusal of 60 was decided without calling the service.
    EXPECT_EQ(bus_.calls(kUPower, battery_, "EnableChargeThreshold").size(), 2U);
}

// A permission error is turned into a sentence about administrators. A method that accepts the
// call but does nothing ("pass") is caught by reading the cap back and finding 100 instead of 80.
// In both cases the flag stays off.
TEST_F(UPowerTest, ACapTheServiceRefusesOrDoesNotKeepIsNeverReportedAsSet) {
    struct Case {
        const char* name;
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"refused for this user",
         "raise dbus.exceptions.DBusException('Not authorized', "
         "name='org.freedesktop.UPower.PermissionDenied')",
         "only an administrator may change the charge cap on this system (UPower refused this "
         "user)"},
        {"answered but not kept", "pass", "the hardware kept a 100% charge cap instead of 80%"},
    };
    for (const Case& c : cases) {
        // Each case replaces EnableChargeThreshold on the same battery before asking for 80.
        device_method("EnableChargeThreshold", "b", "", c.code);
        auto set_cap = battery::backend(Device::system).set_charge_limit_checked(80);
        ASSERT_FALSE(set_cap) << c.name;
        EXPECT_EQ(set_cap.error().message, c.error) << c.name;
        EXPECT_FALSE(
            bus_.property<bool>(kUPower, battery_, kUPowerDevice, "ChargeThresholdEnabled"))
            << c.name;
    }
}

TEST_F(UPowerTest, WithoutThresholdsInTheServiceAndNoThresholdFilesThereIsNoCap) {
    set(battery_, {{"ChargeThresholdSupported", sdbus::Variant(false)},
                   {"NativePath", sdbus::Variant(std::string("../../../etc"))}});
    auto capability = battery::backend(Device::system).charge_capability();
    ASSERT_FALSE(capability);
    EXPECT_EQ(capability.error().message, "this device has no battery charge-cap control");
    EXPECT_TRUE(battery::offers_no_charge_cap(capability.error()));
}

TEST_F(PowerBusTest, WithoutTheServicesEveryReadSaysWhichIsMissing) {
    // The bus runs but no mock is started, so every operation must name the service that is
    // missing.
    ASSERT_FALSE(bus_.address().empty()) << bus_.error();
    const std::string upower = "UPower is not running on this system";
    EXPECT_EQ(battery::backend(Device::system).read_battery().error().message, upower);
    EXPECT_EQ(battery::backend(Device::system).power_devices().error().message, upower);
    EXPECT_EQ(battery::backend(Device::system).charge_capability().error().message, upower);
    // A service that is not there says nothing about the hardware's cap.
    EXPECT_FALSE(battery::offers_no_charge_cap(
        battery::backend(Device::system).charge_capability().error()));
    EXPECT_EQ(battery::backend(Device::system).set_charge_limit_checked(80).error().message,
              upower);
    EXPECT_EQ(battery::backend(Device::system).charge_history().error().message, upower);
    EXPECT_EQ(battery::backend(Device::system).read_power_supply().error().message, upower);
    const std::string profiles = "power-profiles-daemon is not running on this system";
    EXPECT_EQ(power::backend(Device::system).get_power_profile().error().message, profiles);
    EXPECT_EQ(power::backend(Device::system).available_power_profiles().error().message, profiles);
    EXPECT_EQ(power::backend(Device::system)
                  .set_power_profile(power::PowerProfile::Performance)
                  .error()
                  .message,
              profiles);
    EXPECT_EQ(power::backend(Device::system).profile_conditions().error().message, profiles);
}

// With only mains power the reads still succeed: no battery, no devices, an empty history, and a
// capability that holds the "no cap" error inside an otherwise successful supply.
TEST_F(PowerBusTest, UPowerWithoutABatteryAnswersNoBatteryAndNoCap) {
    ASSERT_TRUE(bus_.start_mock("upower", kUPower)) << bus_.error();
    bus_.mock_call(kUPower, kUPowerPath, "AddAC", std::string("line_power_AC"), std::string("AC"));
    auto info = battery::backend(Device::system).read_battery();
    ASSERT_TRUE(info) << info.error().message;
    EXPECT_FALSE(info->present);
    EXPECT_TRUE(battery::backend(Device::system).power_devices()->empty());
    EXPECT_TRUE(battery::backend(Device::system).charge_history()->empty());
    EXPECT_EQ(battery::backend(Device::system).charge_capability().error().message,
              "this device has no battery charge-cap control");
    const auto supply = battery::backend(Device::system).read_power_supply();
    ASSERT_TRUE(supply) << supply.error().message;
    EXPECT_FALSE(supply->battery.present);
    ASSERT_FALSE(supply->capability.has_value());
    EXPECT_TRUE(battery::offers_no_charge_cap(supply->capability.error()));
}

class PowerProfilesServiceTest : public PowerBusTest {
  protected:
    // Starts the power-profiles mock. update changes its properties directly, and active reads
    // ActiveProfile straight from the mock rather than through the backend.
    void SetUp() override {
        ASSERT_TRUE(bus_.start_mock("power_profiles_daemon", kProfiles)) << bus_.error();
    }
    void update(const Props& properties) {
        bus_.mock_call(kProfiles, kProfilesPath, "UpdateProperties", std::string(kProfiles),
                       properties);
    }
    std::string active() {
        return bus_.property<std::string>(kProfiles, kProfilesPath, kProfiles, "ActiveProfile");
    }
};

// The mock starts on balanced and offers its three profiles, which come back in the order
// PowerSaver, Balanced, Performance.
TEST_F(PowerProfilesServiceTest, ReadsAndSetsTheActiveProfile) {
    EXPECT_EQ(power::backend(Device::system).get_power_profile(), power::PowerProfile::Balanced);
    EXPECT_EQ(power::backend(Device::system).available_power_profiles(),
              (std::vector<power::PowerProfile>{power::PowerProfile::PowerSaver,
                                                power::PowerProfile::Balanced,
                                                power::PowerProfile::Performance}));
    auto set = power::backend(Device::system).set_power_profile(power::PowerProfile::Performance);
    ASSERT_TRUE(set) << set.error().message;
    EXPECT_EQ(active(), "performance");
    EXPECT_EQ(power::backend(Device::system).get_power_profile(), power::PowerProfile::Performance);
}

TEST_F(PowerProfilesServiceTest, AProfileTheServiceDoesNotOfferIsRefusedWithoutAsking) {
    using Entry = std::map<std::string, sdbus::Variant>;
    // The mock is cut down to two profiles, so a request for Performance must be refused before
    // asking. The active profile staying on balanced shows that no call was made.
    update({{"Profiles", sdbus::Variant(std::vector<Entry>{
                             {{"Profile", sdbus::Variant(std::string("power-saver"))}},
                             {{"Profile", sdbus::Variant(std::string("balanced"))}}})}});
    EXPECT_EQ(power::backend(Device::system).available_power_profiles(),
              (std::vector<power::PowerProfile>{power::PowerProfile::PowerSaver,
                                                power::PowerProfile::Balanced}));
    EXPECT_EQ(power::backend(Device::system)
                  .set_power_profile(power::PowerProfile::Performance)
                  .error()
                  .message,
              "the performance profile is not offered by this device");
    EXPECT_EQ(active(), "balanced");

    update({{"ActiveProfile", sdbus::Variant(std::string("turbo"))}});
    // An unknown active profile is reported as an answer the program does not understand, and the
    // name is quoted.
    EXPECT_EQ(power::backend(Device::system).get_power_profile().error().message,
              "power-profiles-daemon gave an answer this program does not understand: an unknown "
              "active profile \"turbo\"");
}

TEST_F(PowerProfilesServiceTest, TellsWhyPerformanceIsHeldBackAndWhoHoldsAProfile) {
    auto conditions = power::backend(Device::system).profile_conditions();
    ASSERT_TRUE(conditions) << conditions.error().message;
    // With nothing degraded and no holds, the conditions equal a default-built ProfileConditions.
    EXPECT_EQ(*conditions, power::ProfileConditions{});

    update({{"PerformanceDegraded", sdbus::Variant(std::string("lap-detected"))}});
    auto object = bus_.proxy(kProfiles, kProfilesPath);
    std::uint32_t cookie = 0;
    // The hold is taken directly on the mock through its own proxy. The returned cookie is not
    // used further.
    object->callMethod("HoldProfile")
        .onInterface(kProfiles)
        .withArguments(std::string("power-saver"), std::string("battery is low"),
                       std::string("org.example.Guard"))
        .storeResultsTo(cookie);
    conditions = power::backend(Device::system).profile_conditions();
    ASSERT_TRUE(conditions) << conditions.error().message;
    EXPECT_EQ(conditions->performance_degraded, "lap-detected");
    EXPECT_EQ(conditions->holds,
              (std::vector<power::ProfileHold>{
                  {power::PowerProfile::PowerSaver, "battery is low", "org.example.Guard"}}));
}

// A service listing thousands of holds, with reasons and programs of any length, is read to the
// first 256 holds, each text cut to 200 characters.
TEST_F(PowerProfilesServiceTest, TheHoldsAreBoundedAsTheyAreRead) {
    using Hold = std::map<std::string, sdbus::Variant>;
    // 2000 holds, where hold 0 has a 1 MiB reason and hold 1 a 1 MiB application id. Only indices
    // 0 to 255 are kept, so the last one kept is "reason 255".
    const std::string long_text(1024 * 1024, 'L');
    std::vector<Hold> holds;
    for (int i = 0; i < 2000; ++i) {
        holds.push_back({{"Profile", sdbus::Variant(std::string("power-saver"))},
                         {"Reason", sdbus::Variant(i == 0 ? long_text : "reason " + std::to_string(i))},
                         {"ApplicationId", sdbus::Variant(i == 1 ? long_text : std::string("org.example.Guard"))}});
    }
    update({{"ActiveProfileHolds", sdbus::Variant(holds)}});

    auto conditions = power::backend(Device::system).profile_conditions();
    ASSERT_TRUE(conditions) << conditions.error().message;
    ASSERT_EQ(conditions->holds.size(), 256U);
    const std::string cut = std::string(199, 'L') + "\u2026";
    EXPECT_EQ(conditions->holds[0].reason, cut);
    EXPECT_EQ(conditions->holds[1].application_id, cut);
    EXPECT_EQ(conditions->holds[255],
              (power::ProfileHold{power::PowerProfile::PowerSaver, "reason 255", "org.example.Guard"}));
    // The rest of the answer is stepped over, not mistaken for the properties after it.
    EXPECT_EQ(power::backend(Device::system).get_power_profile(), power::PowerProfile::Balanced);
}

// The threshold files of one battery in a folder of the test's own.
class ThresholdFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A folder named after the process id, so that test processes running side by side do not
        // share files. TearDown removes it.
        folder_ = std::filesystem::temp_directory_path() /
                  ("mirn-power-supply-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_ / "BAT0");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // write replaces the file's text, and read returns its first line without the newline.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / "BAT0" / name) << text;
    }
    std::string read(const std::string& name) {
        std::ifstream in(folder_ / "BAT0" / name);
        std::string text;
        std::getline(in, text);
        return text;
    }

    std::filesystem::path folder_;
};

TEST_F(ThresholdFilesTest, OffersTheStepsAndTheCurrentEndThreshold) {
    namespace sysfs = battery::sysfs;
    // Without a threshold file the read succeeds with no capability, rather than failing.
    EXPECT_EQ(sysfs::read_capability(folder_, "BAT0").value(), std::nullopt);
    write("charge_control_end_threshold", "85\n");
    auto capability = sysfs::read_capability(folder_, "BAT0");
    ASSERT_TRUE(capability && *capability);
    // The fixed steps of 50 to 100 in tens, with the current 85 added in order. There is no start
    // file, so the kind is KernelStopOnly.
    EXPECT_EQ((*capability)->supported_percentages,
              (std::vector<std::uint32_t>{50, 60, 70, 80, 85, 90, 100}));
    EXPECT_EQ((*capability)->current, 85U);
    EXPECT_EQ((*capability)->kind, battery::ChargeControlKind::KernelStopOnly);

    // A threshold that is not a number is a read error naming the battery, and
    // offers_no_charge_cap must not mistake it for "no cap".
    write("charge_control_end_threshold", "lots\n");
    const auto unread = sysfs::read_capability(folder_, "BAT0");
    ASSERT_FALSE(unread);
    EXPECT_EQ(unread.error().message,
              "the charge threshold of BAT0 could not be read: not a percentage");
    EXPECT_FALSE(battery::offers_no_charge_cap(unread.error()));
    // Rejected names: empty, a single dot, two dots, names containing a slash, and names
    // containing a space.
    for (const char* name : {"", ".", "..", "../BAT0", "BAT0/..", "BAT 0"}) {
        EXPECT_FALSE(sysfs::valid_supply_name(name)) << name;
    }
    EXPECT_TRUE(sysfs::valid_supply_name("BAT0"));
    EXPECT_TRUE(sysfs::valid_supply_name("hidpp_battery_0"));
}

TEST_F(ThresholdFilesTest, ALowerCapMovesTheStartBelowItFirstAndIsReadBack) {
    namespace sysfs = battery::sysfs;
    write("charge_control_start_threshold", "75\n");
    write("charge_control_end_threshold", "100\n");
    // The start of 75 is above the new end of 60, so it is moved first. Here it becomes 55, five
    // under the cap. The start file's presence makes the kind KernelStartStop.
    auto set = sysfs::set_end_threshold(folder_, "BAT0", 60);
    ASSERT_TRUE(set) << set.error().message;
    EXPECT_EQ(set->current, 60U);
    EXPECT_EQ(set->kind, battery::ChargeControlKind::KernelStartStop);
    EXPECT_EQ(read("charge_control_start_threshold"), "55");
    EXPECT_EQ(read("charge_control_end_threshold"), "60");

    // A higher cap leaves the start where it is.
    ASSERT_TRUE(sysfs::set_end_threshold(folder_, "BAT0", 90));
    EXPECT_EQ(read("charge_control_start_threshold"), "55");
    EXPECT_EQ(read("charge_control_end_threshold"), "90");
}

TEST_F(ThresholdFilesTest, FilesThisUserMayNotWriteAreLeftAloneWithWhoMay) {
    // Root can write even a read-only file, so the refusal can only be tested for another user.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    namespace sysfs = battery::sysfs;
    write("charge_control_end_threshold", "100\n");
    // The end file is made read-only for its owner. The set must fail with a sentence naming root,
    // and the file must still say 100.
    std::filesystem::permissions(folder_ / "BAT0" / "charge_control_end_threshold",
                                 std::filesystem::perms::owner_read);
    auto set = sysfs::set_end_threshold(folder_, "BAT0", 80);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().message,
              "only an administrator (root) may change the charge cap of BAT0 on this system");
    EXPECT_EQ(read("charge_control_end_threshold"), "100");
}

}  // namespace
