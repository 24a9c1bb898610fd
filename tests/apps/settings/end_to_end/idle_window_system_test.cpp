// The window on an X server of the test's own follows work done behind it while nobody touches
// it and no program asks it anything: each frame is read from the server, and between the change
// and the frame nothing reaches the program but what its own services tell it.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shared/cups_daemon.hpp"
#include "shared/mock_system_bus.hpp"
#include "shared/xorg_dummy.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/server_frames.hpp"

namespace settings {
namespace {

using mirn::testing::CupsDaemon;
using mirn::testing::MockSystemBus;
using mirn::testing::XorgDummy;
using nlohmann::json;
using namespace std::chrono_literals;

class IdleWindow : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(x_.started()) << x_.error(); }

    // The program in a window on the server, showing `section` once it shows `text`.
    void open(const std::vector<std::string>& env, const std::string& section,
              const std::string& text) {
        ASSERT_TRUE(app_.start(x_.display(), env)) << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        const json opened = testing::finished(app_, testing::invoke(app_, section, "open", "{}"));
        ASSERT_EQ(opened["state"], "completed") << opened;
        ASSERT_TRUE(testing::shows_soon(app_, text)) << text;
    }

    // The frame the idle window shows now; then `change` behind the program's back, and the
    // frame it shows by itself afterwards, with no input and no bus call to the program between.
    void expect_frame_follows(const std::function<void()>& change) {
        testing::ServerFrames frames(x_.display());
        ASSERT_TRUE(frames.error().empty()) << frames.error();
        const auto before = frames.settled(400ms, 10s);
        ASSERT_TRUE(before) << "the idle window never held still";
        change();
        EXPECT_TRUE(frames.changed_from(*before, 15s))
            << "the window showed nothing new without input";
    }

    XorgDummy x_;
    testing::RunningApp app_;
};

// No service announces a new queue: the page's own refresh, every 3 s, finds it, on a worker
// whose answer must reach the screen.
TEST_F(IdleWindow, AQueueAnotherProgramAddsAppearsOnItsOwn) {
    CupsDaemon cups;
    ASSERT_TRUE(cups.running()) << cups.error();
    ASSERT_TRUE(cups.add_queue("Office")) << cups.error();
    const std::filesystem::path tools = app_.home() / "sane-tools";
    std::filesystem::create_directories(tools);
    std::ofstream(tools / "scanimage") << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(tools / "scanimage", std::filesystem::perms::owner_all);
    open({"MIRN_DEVICE_STATE=", "CUPS_SERVER=" + cups.socket(),
          "PATH=" + tools.string() + ":" + app_.fakes_folder().string() + ":/usr/bin:/bin"},
         "settings.section:printers", "Office");

    expect_frame_follows([&] { ASSERT_TRUE(cups.add_queue("Warehouse")) << cups.error(); });
    EXPECT_TRUE(testing::shows_soon(app_, "Warehouse"));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-printers-idle-queue"));
}

// UPower announces the battery's new charge: the signal, heard off the window's thread, wakes it.
TEST_F(IdleWindow, ABatteryChargeTheServiceAnnouncesAppearsOnItsOwn) {
    MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    ASSERT_TRUE(bus.start_mock("upower", "org.freedesktop.UPower")) << bus.error();
    const std::string battery =
        bus.mock_call("org.freedesktop.UPower", "/org/freedesktop/UPower",
                      "AddDischargingBattery", std::string("battery_BAT0"),
                      std::string("Framework 61Wh"), 64.0, std::int64_t{9000});
    ASSERT_TRUE(bus.start_mock("power_profiles_daemon", "net.hadess.PowerProfiles"))
        << bus.error();
    open({"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address()},
         "settings.section:power", "64%");

    expect_frame_follows([&] {
        using Props = std::map<std::string, sdbus::Variant>;
        bus.mock_call("org.freedesktop.UPower", "/org/freedesktop/UPower", "SetDeviceProperties",
                      sdbus::ObjectPath(battery), Props{{"Percentage", sdbus::Variant(41.0)}});
    });
    EXPECT_TRUE(testing::shows_soon(app_, "41%"));
}

}  // namespace
}  // namespace settings
