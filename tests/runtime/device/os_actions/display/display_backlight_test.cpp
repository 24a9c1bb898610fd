// The machine's backlight: read from a sysfs tree made by the test, changed through a mock of
// systemd-logind on a system bus of the test's own.
#include "os_actions/display/display_backlight.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shared/mock_system_bus.hpp"

namespace {

using mirn::testing::MockSystemBus;
namespace backlight = mirn::os_actions::display::system;

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kSession = "/org/freedesktop/login1/session/auto";

// Each test gets its own sysfs root under /tmp, removed in TearDown, so backlight folders never
// leak between tests.
class BacklightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/mirn-sys-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        sys_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(sys_); }

    // Writes the three attribute files a backlight folder holds, each value followed by a newline
    // as sysfs shows them.
    void add_backlight(const std::string& name, const std::string& type, int now, int max) {
        const auto folder = sys_ / "class" / "backlight" / name;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "type") << type << "\n";
        std::ofstream(folder / "brightness") << now << "\n";
        std::ofstream(folder / "max_brightness") << max << "\n";
    }

    std::filesystem::path sys_;
};

TEST_F(BacklightTest, ReadsThePanelsBacklightFirmwareFirst) {
    EXPECT_EQ(backlight::get_brightness(sys_).error().message,
              "no display of this device has an adjustable backlight");
    add_backlight("intel_backlight", "raw", 200, 1000);
    // 200 out of a maximum of 1000 reads as 0.2.
    EXPECT_FLOAT_EQ(*backlight::get_brightness(sys_), 0.2F);
    // A firmware-type backlight is preferred over the raw one even though it was added second; 5
    // out of 10 gives 0.5.
    add_backlight("acpi_video0", "firmware", 5, 10);
    EXPECT_EQ(backlight::find_backlight(sys_)->name, "acpi_video0");
    EXPECT_FLOAT_EQ(*backlight::get_brightness(sys_), 0.5F);

    EXPECT_FALSE(backlight::has_ambient_light_sensor(sys_));
    // A sensor counts as present once an iio device has an in_illuminance_raw file.
    const auto sensor = sys_ / "bus" / "iio" / "devices" / "iio:device0";
    std::filesystem::create_directories(sensor);
    std::ofstream(sensor / "in_illuminance_raw") << "120\n";
    EXPECT_TRUE(backlight::has_ambient_light_sensor(sys_));
}

TEST_F(BacklightTest, ChangesTheBrightnessThroughTheLoginManager) {
    add_backlight("intel_backlight", "raw", 200, 1000);
    MockSystemBus bus;
    // No login manager: a clear failure, nothing invented.
    auto refused = backlight::set_brightness(40.0F, 100.0F, sys_);
    // No login manager is on the bus yet, so setting the brightness must fail rather than write
    // sysfs directly.
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "systemd-logind is not running on this system");

    ASSERT_TRUE(bus.start_mock("logind", kLogind)) << bus.error();
    // The mock gets a session "auto", which set_brightness addresses, and a SetBrightness method
    // taking two strings and an unsigned integer.
    bus.proxy(kLogind, "/org/freedesktop/login1")
        ->callMethod("AddSession")
        .onInterface(MockSystemBus::kMock)
        .withArguments(std::string("auto"), std::string("seat0"), std::uint32_t{1000},
                       std::string("person"), true);
    bus.proxy(kLogind, kSession)
        ->callMethod("AddMethod")
        .onInterface(MockSystemBus::kMock)
        .withArguments(std::string("org.freedesktop.login1.Session"), std::string("SetBrightness"),
                       std::string("ssu"), std::string(""), std::string(""));
    ASSERT_TRUE(backlight::set_brightness(40.0F, 100.0F, sys_));
    const auto calls = bus.calls(kLogind, kSession, "SetBrightness");
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0][0].get<std::string>(), "backlight");
    EXPECT_EQ(calls[0][1].get<std::string>(), "intel_backlight");
    // 40 out of 100 on a backlight whose maximum is 1000 becomes the raw value 400.
    EXPECT_EQ(calls[0][2].get<std::uint32_t>(), 400U);

    // 140 out of a maximum of 100 is out of range and refused as Invalid.
    EXPECT_EQ(backlight::set_brightness(140.0F, 100.0F, sys_).error().kind,
              mirn::os_actions::ErrorKind::Invalid);
}

}  // namespace
