/*
 * Checks the battery, power-profile and brightness operations against the device fixture's JSON
 * document. Each test first reads the fixture's starting values: a battery at 78 % with 214
 * cycles, the balanced profile, brightness 0.62 and charge-cap steps of 60, 80 and 100. It then
 * changes the document with edit() and checks what the operations report, and uses document() to
 * see what a set wrote back.
 */
#include "os_actions/power/power.hpp"

#include "../device_fixture.hpp"
#include "os_actions/display/display.hpp"
#include "os_actions/power/battery.hpp"

namespace {

using os_actions_test::Json;
namespace battery = mirn::os_actions::battery;
namespace power = mirn::os_actions::power;

using PowerTest = os_actions_test::DeviceTest;

TEST_F(PowerTest, BatteryReadsFromTheDevice) {
    const auto info = battery::BatteryInfo::from_system();
    EXPECT_TRUE(info.present);
    EXPECT_EQ(info.percentage, 78);
    EXPECT_EQ(info.cycle_count, 214U);
    EXPECT_EQ(info.health_percent(), 83);
    EXPECT_EQ(info.summary(), "Discharging · 4 h 42 min left");
    EXPECT_EQ(info.charge_limit, std::nullopt);

    // Replacing the whole battery object with one that only says present false is enough for
    // from_system to report no battery. It also makes charge_capability fail with the error that
    // offers_no_charge_cap recognises as "no cap".
    edit([](Json& doc) { doc["battery"] = Json{{"present", false}}; });
    EXPECT_FALSE(battery::BatteryInfo::from_system().present);
    EXPECT_EQ(battery::charge_capability().error().text(),
              "this device has no battery charge-cap control");
    EXPECT_TRUE(battery::offers_no_charge_cap(battery::charge_capability().error()));
}

TEST_F(PowerTest, BatterySummaryAndHealthTexts) {
    battery::BatteryInfo info;
    info.present = true;
    struct Case {
        battery::ChargeState state;
        std::optional<double> energy;
        std::optional<double> rate;
        std::optional<std::uint32_t> limit;
        std::string summary;
    };
    // Worked numbers with energy_full_wh at 40: charging from 20 Wh at 10 W takes (40 − 20) / 10 =
    // 2 h. With an 80 % cap the target is 32 Wh, so (32 − 20) / 10 = 1.2 h = 1 h 12 min.
    // Discharging 5 Wh at 10 W lasts 30 min. Without a rate only the state is shown.
    const Case cases[] = {
        {battery::ChargeState::Charging, 20.0, 10.0, std::nullopt,
         "Charging · 2 h 0 min until full"},
        {battery::ChargeState::Charging, 20.0, 10.0, 80U, "Charging · 1 h 12 min until full"},
        {battery::ChargeState::Charging, 20.0, std::nullopt, std::nullopt, "Charging"},
        {battery::ChargeState::Discharging, 5.0, 10.0, std::nullopt, "Discharging · 30 min left"},
        {battery::ChargeState::FullyCharged, std::nullopt, std::nullopt, std::nullopt,
         "Fully charged"},
        {battery::ChargeState::PendingCharge, std::nullopt, std::nullopt, 60U,
         "Not charging · held at 60% to protect the battery"},
    };
    for (const Case& c : cases) {
        info.state = c.state;
        info.energy_wh = c.energy;
        info.energy_rate_w = c.rate;
        // Set again on every pass so each cap percentage is taken of the same 40 Wh.
        info.energy_full_wh = 40.0;
        info.charge_limit = c.limit;
        EXPECT_EQ(info.summary(), c.summary);
    }
    info.energy_full_design_wh = 57.0;
    info.energy_full_wh = 40.0;
    // 40 of a 57 Wh design is about 70.2 %, which is reported as 70.
    EXPECT_EQ(info.health_percent(), 70);
    EXPECT_EQ(info.health_explanation(),
              "The battery holds 70% of its design capacity; expect noticeably shorter runtimes.");
    // Without a design capacity there is no health figure at all, rather than a guessed one.
    info.energy_full_design_wh.reset();
    EXPECT_EQ(info.health_percent(), std::nullopt);
}

TEST_F(PowerTest, ChargeCapIsSetOnlyToASupportedValueAndReadBack) {
    auto cap = battery::charge_capability();
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->supported_percentages, (std::vector<std::uint32_t>{60, 80, 100}));
    EXPECT_EQ(cap->kind, battery::ChargeControlKind::KernelStartStop);

    // 75 is not among the offered steps 60, 80 and 100, so it is refused. 80 is accepted and must
    // show up both in from_system and in the document.
    EXPECT_EQ(battery::set_charge_limit_checked(75).error().text(),
              "the hardware does not support a 75% charge cap");
    auto set = battery::set_charge_limit_checked(80);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->current, 80U);
    EXPECT_EQ(battery::BatteryInfo::from_system().charge_limit, 80U);
    EXPECT_EQ(document().at("battery").at("charge_control").at("current"), 80);
}

TEST_F(PowerTest, PowerDevicesMarkTheUps) {
    auto devices = battery::power_devices();
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 3U);
    EXPECT_FALSE((*devices)[0].is_ups);
    EXPECT_EQ((*devices)[1].model, "MX Master 3S");
    // The list keeps the document's order, so the UPS is expected as the third entry.
    EXPECT_TRUE((*devices)[2].is_ups);
}

TEST_F(PowerTest, ProfilesAreTheOnesTheHardwareOffers) {
    EXPECT_EQ(power::get_power_profile(), power::PowerProfile::Balanced);
    ASSERT_TRUE(power::set_power_profile(power::PowerProfile::Performance));
    EXPECT_EQ(document().at("power").at("profile"), "performance");

    // After this edit the document lists balanced first, yet the operation returns PowerSaver
    // before Balanced, so the result does not simply follow the document's order.
    edit([](Json& doc) {
        doc.at("power")["available"] = Json::array({"balanced", "power-saver"});
    });
    auto offered = power::available_power_profiles();
    ASSERT_TRUE(offered);
    EXPECT_EQ(*offered,
              (std::vector{power::PowerProfile::PowerSaver, power::PowerProfile::Balanced}));
    EXPECT_EQ(power::set_power_profile(power::PowerProfile::Performance).error().text(),
              "the performance profile is not offered by this device");

    edit([](Json& doc) { doc.at("power")["profile"] = "turbo"; });
    // A profile name outside the known set is an error that quotes the name, not a fallback to
    // some default.
    EXPECT_EQ(power::get_power_profile().error().text(),
              "the power-profile service reports an unknown profile \"turbo\"");
}

TEST_F(PowerTest, BrightnessIsAShareOfTheScale) {
    // The brightness is a share between 0 and 1, so setting 40 on a scale of 100 reads back as
    // 0.4.
    EXPECT_FLOAT_EQ(*mirn::os_actions::display::get_brightness(), 0.62F);
    EXPECT_TRUE(mirn::os_actions::display::has_ambient_light_sensor());
    ASSERT_TRUE(mirn::os_actions::display::set_brightness(40.0F, 100.0F));
    EXPECT_FLOAT_EQ(*mirn::os_actions::display::get_brightness(), 0.4F);

    // A value above the scale's maximum and a scale of zero are each refused with their own
    // sentence.
    EXPECT_EQ(mirn::os_actions::display::set_brightness(120.0F, 100.0F).error().text(),
              "brightness must lie between 0 and the scale's maximum");
    EXPECT_EQ(mirn::os_actions::display::set_brightness(50.0F, 0.0F).error().text(),
              "the brightness scale must be positive");
    // With the first output's backlight switched off, get_brightness must fail rather than report
    // a share.
    edit([](Json& doc) { doc.at("display").at("outputs")[0]["backlight"] = false; });
    EXPECT_EQ(mirn::os_actions::display::get_brightness().error().text(),
              "no display of this device has an adjustable backlight");
}

}  // namespace
