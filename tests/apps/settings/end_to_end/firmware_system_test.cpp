// The firmware rows of the Updates section of the real program on the machine's own services,
// without a simulated device: fwupd is a mock on a system bus of the test's own, and fwupdmgr
// the logging fake every run finds first on its PATH.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "shared/mock_system_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using mirn::testing::MockSystemBus;
using nlohmann::json;

constexpr const char* kUpdatesOnTheSystem = "settings.section:updates";

// A dock with an offer, a controller without one, and one earlier failed installation.
constexpr const char* kMachine = R"({
  "devices": [
    {"id": "dock", "name": "USB-C Dock", "version": "1.2.0", "flags": 2,
     "releases": [{"version": "1.3.1", "description": "<p>Improves charging.</p>"}]},
    {"id": "ctrl", "name": "Storage Controller", "version": "5.0", "flags": 2}],
  "history": [
    {"name": "Webcam", "version": "2.0", "installed": "2.1", "state": 3,
     "error": "device was unplugged", "modified": 200}]})";

class FirmwareOnTheSystem : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(bus_.address().empty()) << bus_.error(); }

    void start_fwupd() {
        ASSERT_TRUE(bus_.start_mock(std::string(MIRN_TEST_FIXTURES) + "/os_actions/fwupd.py",
                                    "org.freedesktop.fwupd", kMachine))
            << bus_.error();
    }
    void launch() {
        ASSERT_TRUE(
            app_.launch(std::chrono::seconds(20),
                        {"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus_.address()}))
            << app_.error();
        ASSERT_EQ(testing::finished(app_, testing::invoke(app_, kUpdatesOnTheSystem, "open", "{}"))
                      ["state"],
                  "completed");
    }
    bool shows(const std::string& text) { return testing::shows_soon(app_, text); }
    bool fwupdmgr_ran(const std::string& line) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            const auto calls = app_.fake_calls();
            if (std::ranges::find(calls, line) != calls.end()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    MockSystemBus bus_;
    testing::RunningApp app_;
};

TEST_F(FirmwareOnTheSystem, ThePageShowsTheServicesFirmwareAndNothingInvented) {
    start_fwupd();
    launch();
    EXPECT_TRUE(shows("USB-C Dock")) << testing::accessibility(app_).dump();
    EXPECT_TRUE(shows("1.2.0 \u2192 1.3.1"));
    EXPECT_TRUE(shows("Improves charging."));
    EXPECT_TRUE(shows("Webcam"));
    EXPECT_TRUE(shows("fwupd error: device was unplugged"));
    const std::string tree = testing::accessibility(app_).dump();
    EXPECT_EQ(tree.find("Storage Controller"), std::string::npos);
    // Nor the simulated device's image: a machine without bootc is not given one.
    for (const char* invented :
         {"Thunderbolt Controller", "Embedded Controller", "1.38", "Mirn 42.20261201.0"}) {
        EXPECT_EQ(tree.find(invented), std::string::npos) << invented;
    }
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-updates-fwupd"));

    // Installing hands the device to fwupd's own client.
    const json pressed = testing::finished(
        app_, testing::activate(app_, "settings.updates.firmware.install", "click", {}));
    EXPECT_EQ(pressed["state"], "completed") << pressed;
    EXPECT_TRUE(fwupdmgr_ran("fwupdmgr update dock --assume-yes --no-reboot-check"));
    EXPECT_TRUE(shows("Firmware installation finished successfully."));
}

TEST_F(FirmwareOnTheSystem, WithoutFwupdThePageSaysSo) {
    launch();
    EXPECT_TRUE(shows("fwupd is not running on this system")) << testing::accessibility(app_).dump();
    // The program found no fwupd: nothing says fwupd reported it.
    const std::string said = testing::accessibility(app_).dump();
    EXPECT_EQ(said.find("fwupd reported"), std::string::npos) << said;
    EXPECT_TRUE(shows("Firmware inventory could not be queried"));
    const std::string tree = testing::accessibility(app_).dump();
    EXPECT_EQ(tree.find("System Firmware"), std::string::npos);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-updates-no-fwupd"));
}

}  // namespace
}  // namespace settings
