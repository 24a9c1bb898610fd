// The Bluetooth page used by hand in a window on an X server of the test's own, against BlueZ
// mocked on a system bus of the test's own: presses and keys go through the server's XTest
// extension to the rectangles the window's accessibility tree reports.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "shared/mock_bluez.hpp"
#include "shared/mock_system_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {
// Its own names: the test files are compiled together.
namespace bluetooth_by_hand {

using mirn::testing::MockBluez;
using mirn::testing::MockSystemBus;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kAdapterPath = "/org/bluez/hci0";
const std::string kKeyboard = "dev_10_20_30_40_50_02";
const std::string kKeyboardPath = std::string(kAdapterPath) + "/" + kKeyboard;

class BluetoothByHand : public ::testing::Test {
  protected:
    // BlueZ with a paired keyboard, not connected; the program showing its details.
    void SetUp() override {
        ASSERT_FALSE(bus_.address().empty()) << bus_.error();
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        ASSERT_TRUE(bluez_.start()) << bus_.error();
        bluez_.add_adapter("hci0", "Workstation");
        bluez_.add_device("hci0", "10:20:30:40:50:02", "Desk Keyboard");
        bluez_.pair("hci0", "10:20:30:40:50:02", 0x2540);
        ASSERT_TRUE(app_.start(x_.display(),
                               {"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus_.address()}))
            << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        ASSERT_TRUE(hands_.ready());
        ASSERT_TRUE(hands_.click(testing::section_row("bluetooth")));
        ASSERT_TRUE(testing::shows_soon(app_, "Desk Keyboard"));
        ASSERT_TRUE(hands_.click("settings.bluetooth.details." + kKeyboard));
        ASSERT_TRUE(testing::becomes([&] { return window_.shown(forget_id()); }));
    }

    static std::string forget_id() { return "settings.bluetooth.forget." + kKeyboard; }
    static std::string keep_id() { return "settings.bluetooth.keep." + kKeyboard; }
    std::size_t forgets() { return bluez_.count(kAdapterPath, "RemoveDevice"); }

    MockSystemBus bus_;
    MockBluez bluez_{bus_};
    testing::Xvfb x_;
    testing::RunningApp app_;
    testing::Window window_{app_};
    testing::XHands hands_{x_.display(), app_};
};

// A forget can be backed out of; the way back is where the press was and holds the keyboard,
// so a double click or a second Return keeps the device. Only the confirmation forgets.
TEST_F(BluetoothByHand, AForgetBegunCanBeBackedOutOfAndADoubleClickForgetsNothing) {
    // On a page too short to scroll the question may move nothing: first with no line of status
    // yet, then after an earlier press on the device has left one.
    for (const bool status_first : {false, true}) {
        SCOPED_TRACE(status_first ? "after a line of status" : "with no line of status");
        if (status_first) {
            ASSERT_TRUE(hands_.click("settings.bluetooth.rename." + kKeyboard));
            ASSERT_TRUE(testing::becomes(
                [&] { return window_.says("Type a new name for Desk Keyboard first."); }));
        }
        const auto at = hands_.centre_of(forget_id());
        ASSERT_TRUE(at.has_value()) << window_.tree();
        ASSERT_TRUE(hands_.click_at(at->x, at->y));
        ASSERT_TRUE(testing::becomes([&] { return window_.focused(keep_id()); }))
            << window_.tree();
        EXPECT_EQ(window_.node(forget_id()).value("label", ""), "Confirm forget");
        EXPECT_TRUE(window_.says("Forget Desk Keyboard? This removes its bond and keys."));
        if (!status_first) {
            EXPECT_TRUE(testing::save_frame(app_, "settings-window-bluetooth-forget-asked"));
        }
        // The second click of a double click, come before the question could be seen, reaches the
        // way back that took the press's place or nothing; the way back pressed once it is seen.
        ASSERT_TRUE(hands_.click_at(at->x, at->y));
        testing::pause_to_look();
        if (window_.shown(keep_id())) ASSERT_TRUE(hands_.click_at(at->x, at->y));
        ASSERT_TRUE(testing::becomes([&] { return !window_.shown(keep_id()); }))
            << window_.tree();
        EXPECT_EQ(window_.node(forget_id()).value("label", ""), "Forget\u2026");
        EXPECT_TRUE(testing::becomes([&] { return window_.focused(forget_id()); }))
            << window_.tree();
    }

    // From the keyboard: Return asks, Return again keeps.
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(keep_id()); })) << window_.tree();
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return !window_.shown(keep_id()); })) << window_.tree();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(forgets(), 0U);

    // Asked and confirmed, it is forgotten.
    ASSERT_TRUE(hands_.click(forget_id()));
    ASSERT_TRUE(testing::becomes([&] { return window_.shown(keep_id()); }));
    ASSERT_TRUE(hands_.click(forget_id()));
    EXPECT_TRUE(testing::becomes([&] { return forgets() == 1; }));
}

// Return in the name field renames, as the Rename button does.
TEST_F(BluetoothByHand, ReturnInTheNameFieldRenamesTheDevice) {
    ASSERT_TRUE(hands_.click("bluetooth.alias." + kKeyboard));
    ASSERT_TRUE(hands_.type("Office Keys"));
    ASSERT_TRUE(hands_.keys({"Return"}));
    EXPECT_TRUE(testing::becomes([&] {
        return bluez_.property<std::string>(kKeyboardPath, MockBluez::kDevice, "Alias") ==
               "Office Keys";
    }));
    EXPECT_TRUE(testing::shows_soon(app_, "Office Keys"));
}

// A service that fails with a traceback is said in one line, once.
TEST_F(BluetoothByHand, AServiceErrorOfSeveralLinesIsSaidInOneLineOnce) {
    bluez_.answer(kKeyboardPath, "Connect", "raise ValueError('the radio is jammed')");
    ASSERT_TRUE(hands_.click("settings.bluetooth.connect." + kKeyboard));
    ASSERT_TRUE(testing::becomes([&] { return window_.says("the radio is jammed"); }))
        << window_.tree();
    std::this_thread::sleep_for(500ms);
    int saying = 0;
    testing::each_node(window_.tree(), [&](const json& n) {
        if (!n["label"].is_string()) return;
        const std::string label = n["label"].get<std::string>();
        if (label.find("the radio is jammed") == std::string::npos) return;
        ++saying;
        EXPECT_EQ(label.find('\n'), std::string::npos) << label;
        EXPECT_EQ(label.find("Traceback"), std::string::npos) << label;
    });
    EXPECT_EQ(saying, 1) << window_.tree();
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-bluetooth-service-traceback"));
}

}  // namespace bluetooth_by_hand
}  // namespace
}  // namespace settings
