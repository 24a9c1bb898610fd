// What the Bluetooth section offers to automation: its actions, one item per device with the
// actions of its state, at most 256 items, and the power switch's binding.

#include "panes/bluetooth/bluetooth_catalogue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_bluetooth_backend.hpp"
#include "panes/bluetooth/bluetooth_listing.hpp"
#include "payloads/payload.hpp"
#include "support/private_home.hpp"

namespace settings::testing {
namespace {

namespace ma = mirn::actions;
using panes::bluetooth::bluetooth_resource;
using panes::bluetooth::device_item;

// Collects the ids of the resource's actions in the order the resource gives them, so the
// comparisons below check order as well as membership.
std::vector<std::string> action_ids(const ma::Resource& resource) {
    std::vector<std::string> ids;
    for (const ma::ActionSpec& spec : resource.actions()) ids.push_back(spec.id());
    return ids;
}

// Returns the tags of the action's contract; an action without a contract yields an empty list, so
// the tag comparison fails instead of dereferencing nothing.
std::vector<std::string> tags_of(const ma::ActionSpec& spec) {
    return spec.contract() ? spec.contract()->tags : std::vector<std::string>{};
}

TEST(BluetoothCatalogue, TheSectionOffersPowerDiscoveryAndRefreshAfterOpen) {
    // An empty device span shows that the section's own four actions do not depend on any device.
    const ma::Resource section = bluetooth_resource(std::span<const BluetoothDevice>());
    EXPECT_EQ(section.id(), "settings.section:bluetooth");
    EXPECT_EQ(action_ids(section),
              (std::vector<std::string>{"open", "bluetooth", "scan", "refresh"}));
    // Index 1 is the power action, given the order checked just above: open, bluetooth, scan,
    // refresh.
    const ma::ActionSpec& power = section.actions()[1];
    EXPECT_EQ(power.label(), "Set Bluetooth power");
    EXPECT_EQ(tags_of(power), (std::vector<std::string>{"device-local", "bluetooth", "hardware"}));
    // build_json takes the arguments as JSON text; {"value":true} becomes a SetPowered payload
    // with enabled set to true.
    const auto on = power.build_json(R"({"value":true})");
    ASSERT_TRUE(on.has_value());
    EXPECT_EQ(on->operation, "settings.bluetooth-operation");
    EXPECT_EQ(on->payload, R"({"SetPowered":{"enabled":true}})");
    // Scan takes no arguments, and its payload is the bare JSON string "StartScan"; the arrow
    // relies on build_json succeeding.
    EXPECT_EQ(section.actions()[2].build_json("{}")->payload, R"("StartScan")");
    // Refresh lacks the hardware tag that the power action carries.
    EXPECT_EQ(tags_of(section.actions()[3]),
              (std::vector<std::string>{"device-local", "bluetooth"}));
}

TEST(BluetoothCatalogue, EachDeviceOffersTheActionsOfItsState) {
    struct Case {
        BluetoothDevice device;
        std::vector<std::string> actions;
    };
    // As the expected lists show, a paired and connected device offers disconnect and forget, a
    // device that is only paired offers connect and forget, and one that is neither offers only
    // pair.
    const std::vector<Case> cases = {
        {fake_device("dev_AA", "Headphones", true, true), {"disconnect", "forget"}},
        {fake_device("dev_BB", "Keyboard", true, false), {"connect", "forget"}},
        {fake_device("dev_CC", "Speaker", false, false), {"pair"}},
    };
    for (const Case& c : cases) {
        const ma::Resource item = device_item(c.device);
        EXPECT_EQ(item.id(), "settings.bluetooth-device:" + c.device.path);
        EXPECT_EQ(item.kind(), "settings.bluetooth-device");
        EXPECT_EQ(item.label(), c.device.name);
        EXPECT_EQ(action_ids(item), c.actions) << c.device.name;
        // Every action's payload must hold the device path as {"path":"..."}, so each action
        // targets its own device.
        const std::string path = R"({"path":")" + c.device.path + R"("})";
        for (const ma::ActionSpec& spec : item.actions()) {
            EXPECT_NE(spec.build_json("{}")->payload.find(path), std::string::npos) << spec.id();
            // Only forget is destructive, and only it adds the "destructive" tag between
            // "bluetooth" and "live-device".
            const bool forget = spec.id() == "forget";
            EXPECT_EQ(spec.is_destructive(), forget);
            const std::vector<std::string> expected =
                forget ? std::vector<std::string>{"device-local", "bluetooth", "destructive",
                                                  "live-device"}
                       : std::vector<std::string>{"device-local", "bluetooth", "live-device"};
            EXPECT_EQ(tags_of(spec), expected);
        }
    }
}

TEST(BluetoothCatalogue, AtMost256DevicesBecomeItems) {
    std::vector<BluetoothDevice> devices;
    // 300 devices exceed the cap by 44; the items keep the first 256 in input order, so the last
    // item is D255 at index 255.
    for (int i = 0; i < 300; ++i) {
        devices.push_back(
            fake_device("dev_" + std::to_string(i), "D" + std::to_string(i), false, false));
    }
    const ma::Resource section = bluetooth_resource(devices);
    ASSERT_EQ(section.children().size(), 256U);
    EXPECT_EQ(section.children().back().label(), "D255");
}

TEST(BluetoothCatalogue, ThePowerSwitchBindsToTheSectionsResource) {
    PrivateHome home;
    // value() throws if the reading of the simulated device failed, which ends the test with an
    // error.
    const ma::Resource section = bluetooth_resource(panes::bluetooth::read_bluetooth_devices().value());
    // The simulated device's adapter knows four devices; one was never discovered.
    EXPECT_EQ(section.children().size(), 4U);
    // The binding is looked up by action id; "bluetooth" is the power action's id, and an unknown
    // id yields no binding, as checked below.
    auto binding = panes::bluetooth::bluetooth_switch_binding("bluetooth");
    ASSERT_TRUE(binding.has_value());
    EXPECT_EQ(binding->resource, "settings.section:bluetooth");
    // Only whether an invocation can be built for switching off is checked, not what it contains.
    auto invocation = binding->to_invocation(false);
    ASSERT_TRUE(invocation.has_value());
    EXPECT_FALSE(panes::bluetooth::bluetooth_switch_binding("no-such-action").has_value());
}

}  // namespace
}  // namespace settings::testing
