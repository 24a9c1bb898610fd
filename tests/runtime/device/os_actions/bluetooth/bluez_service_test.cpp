// The Bluetooth operations against a mock of BlueZ on a system bus of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "os_actions/bluetooth/bluez_agent.hpp"
#include "os_actions/bluetooth/bluez_backend.hpp"
#include "shared/mock_bluez.hpp"

namespace {

using mirn::os_actions::Device;

using mirn::testing::MockBluez;
using mirn::testing::MockSystemBus;
namespace bluez = mirn::os_actions::bluez;
namespace service = mirn::os_actions::bluez;

// Each device path is the adapter's path plus the address with its colons turned into underscores.
// kNotThere matches no device added in SetUp.
constexpr const char* kAdapterPath = "/org/bluez/hci0";
constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kBluezDevice = "org.bluez.Device1";
const std::string kHeadphones = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01";
const std::string kKeyboard = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_02";
const std::string kSpeaker = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_03";
const std::string kNotThere = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_99";

// BlueZ with the adapter hci0: headphones paired and connected with their battery at 80%, a
// keyboard paired only, a speaker nearby; hci1 is a second adapter with a device of its own.
class BluezServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here skips the test body. The bus's own error text says why the mock
        // could not start.
        ASSERT_TRUE(bluez_.start()) << bus_.error();
        bluez_.add_adapter("hci0", "Mirn Laptop");
        bluez_.add_device("hci0", "AA:BB:CC:DD:EE:01", "Headphones");
        bluez_.add_device("hci0", "AA:BB:CC:DD:EE:02", "Keyboard");
        bluez_.add_device("hci0", "AA:BB:CC:DD:EE:03", "Speaker");
        bluez_.pair("hci0", "AA:BB:CC:DD:EE:01", 0x240404);
        // The connection is made through the device's object path, which must match the path the
        // mock built from hci0 and the address.
        bluez_.connect("hci0", "AA:BB:CC:DD:EE:01", kHeadphones);
        bluez_.set(kHeadphones, kBluezDevice, "Icon", std::string("audio-headphones"));
        bluez_.set_battery(kHeadphones, 80);
        bluez_.pair("hci0", "AA:BB:CC:DD:EE:02", 0x2540);
        // The second adapter exists only so that the tests can show devices() lists the first
        // adapter's devices alone.
        bluez_.add_adapter("hci1", "Dock");
        bluez_.add_device("hci1", "AA:BB:CC:DD:EE:04", "Dock Mouse");
    }

    // Reads the value a property holds in the mock now, not what the code under test last read.
    template <class T>
    T property(const std::string& path, const std::string& interface, const std::string& name) {
        return bluez_.template property<T>(path, interface, name);
    }
    // How many times the named method was called on that object since SetUp.
    std::size_t calls(const std::string& path, const std::string& method) {
        return bluez_.count(path, method);
    }
    // Makes the mock answer later calls of the method with the given D-Bus error name and message
    // instead of doing them.
    void refuse(const std::string& path, const std::string& method, const std::string& message,
                const std::string& name) {
        bluez_.refuse(path, method, message, name);
    }
    // The pointer points into the given vector, so it is valid only while that vector lives. It is
    // null when no device has the path.
    const bluez::BluetoothDevice* find(const std::vector<bluez::BluetoothDevice>& devices,
                                       const std::string& path) {
        auto found = std::ranges::find(devices, path, &bluez::BluetoothDevice::path);
        return found == devices.end() ? nullptr : &*found;
    }

    // bus_ must be declared before bluez_: members are built in declaration order, and bluez_ is
    // handed bus_ in its initializer. The mock is also destroyed before the bus it lives on.
    MockSystemBus bus_;
    MockBluez bluez_{bus_};
};

// Three devices come from hci0, and none from hci1. SetUp sets no signal strength, so the -79 is
// what the mock reports by itself. The keyboard has no battery, so its optional is empty.
TEST_F(BluezServiceTest, DevicesOfTheFirstAdapterWithTheirState) {
    auto devices = service::backend(Device::system).devices();
    ASSERT_TRUE(devices) << devices.error().message;
    ASSERT_EQ(devices->size(), 3u);
    EXPECT_EQ((*devices)[0].path, kHeadphones);
    const auto* headphones = find(*devices, kHeadphones);
    EXPECT_EQ(headphones->name, "Headphones");
    EXPECT_EQ(headphones->address, "AA:BB:CC:DD:EE:01");
    EXPECT_EQ(headphones->icon, "audio-headphones");
    EXPECT_EQ(headphones->rssi, std::int16_t{-79});
    EXPECT_EQ(headphones->battery, std::uint8_t{80});
    EXPECT_TRUE(headphones->paired);
    EXPECT_TRUE(headphones->connected);
    EXPECT_FALSE(headphones->trusted);
    const auto* keyboard = find(*devices, kKeyboard);
    EXPECT_TRUE(keyboard->paired);
    EXPECT_FALSE(keyboard->connected);
    EXPECT_FALSE(keyboard->battery);
    const auto* speaker = find(*devices, kSpeaker);
    EXPECT_FALSE(speaker->paired);
    EXPECT_EQ(find(*devices, "/org/bluez/hci1/dev_AA_BB_CC_DD_EE_04"), nullptr);

    // A name the person gave is the one shown.
    ASSERT_TRUE(service::backend(Device::system).set_alias(kSpeaker, "Kitchen"));
    // The alias is written to BlueZ's Alias property, and devices() then takes the device's name
    // from it.
    EXPECT_EQ(property<std::string>(kSpeaker, kBluezDevice, "Alias"), "Kitchen");
    EXPECT_EQ(find(*service::backend(Device::system).devices(), kSpeaker)->name, "Kitchen");
}

// The adapter starts powered and not discovering. Each scan call is counted once on the adapter
// object.
TEST_F(BluezServiceTest, PowerAndDiscoveryOfTheAdapter) {
    EXPECT_EQ(service::backend(Device::system).is_powered(), true);
    EXPECT_EQ(service::backend(Device::system).is_scanning(), false);

    ASSERT_TRUE(service::backend(Device::system).start_scan());
    EXPECT_EQ(calls(kAdapterPath, "StartDiscovery"), 1u);
    EXPECT_EQ(service::backend(Device::system).is_scanning(), true);
    ASSERT_TRUE(service::backend(Device::system).stop_scan());
    EXPECT_EQ(calls(kAdapterPath, "StopDiscovery"), 1u);
    EXPECT_EQ(service::backend(Device::system).is_scanning(), false);
    // Nothing of this program's left to stop, and the adapter is not discovering: done.
    EXPECT_TRUE(service::backend(Device::system).stop_scan());

    // Once the adapter is off, start_scan is refused before BlueZ is asked, which is why the
    // StartDiscovery count below stays at one.
    ASSERT_TRUE(service::backend(Device::system).set_powered(false));
    EXPECT_FALSE(property<bool>(kAdapterPath, kAdapter, "Powered"));
    EXPECT_EQ(service::backend(Device::system).is_powered(), false);
    auto refused = service::backend(Device::system).start_scan();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Bluetooth is turned off");
    EXPECT_EQ(calls(kAdapterPath, "StartDiscovery"), 1u);
    ASSERT_TRUE(service::backend(Device::system).set_powered(true));
    EXPECT_TRUE(property<bool>(kAdapterPath, kAdapter, "Powered"));
}

// Each device operation is called on that device's own object, except forget, which goes to the
// adapter.
TEST_F(BluezServiceTest, DeviceChangesReachTheirDevice) {
    ASSERT_TRUE(service::backend(Device::system).connect(kKeyboard));
    EXPECT_EQ(calls(kKeyboard, "Connect"), 1u);
    ASSERT_TRUE(service::backend(Device::system).disconnect(kHeadphones));
    EXPECT_EQ(calls(kHeadphones, "Disconnect"), 1u);
    ASSERT_TRUE(service::backend(Device::system).set_trusted(kKeyboard, true));
    EXPECT_TRUE(property<bool>(kKeyboard, kBluezDevice, "Trusted"));
    EXPECT_TRUE(find(*service::backend(Device::system).devices(), kKeyboard)->trusted);
    ASSERT_TRUE(service::backend(Device::system).cancel_pairing(kSpeaker));
    EXPECT_EQ(calls(kSpeaker, "CancelPairing"), 1u);

    ASSERT_TRUE(service::backend(Device::system).forget(kKeyboard));
    // calls gives the argument list of each call in turn. Here [0][0] is the first call's first
    // argument, the path of the device to remove.
    auto removed = bluez_.calls(kAdapterPath, "RemoveDevice");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(std::string(removed[0][0].get<sdbus::ObjectPath>()), kKeyboard);
    EXPECT_EQ(find(*service::backend(Device::system).devices(), kKeyboard), nullptr);
}

// Every result is computed while the vector is built, before any check. The zero counts and the
// unchanged alias show that all four were refused without a call reaching BlueZ.
TEST_F(BluezServiceTest, RefusalsAskNothingOfBlueZ) {
    struct Case {
        std::string name;
        std::expected<void, mirn::os_actions::Error> result;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"connect an unpaired device", service::backend(Device::system).connect(kSpeaker),
         "Speaker is not paired"},
        {"an unknown device", service::backend(Device::system).connect(kNotThere),
         "Bluetooth device " + kNotThere + " is not known"},
        {"forget an unknown device", service::backend(Device::system).forget(kNotThere),
         "Bluetooth device " + kNotThere + " is not known"},
        {"a name longer than BlueZ keeps",
         service::backend(Device::system).set_alias(kSpeaker, std::string(249, 'x')),
         "a Bluetooth name is at most 248 bytes"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.result) << c.name;
        EXPECT_EQ(c.result.error().message, c.text) << c.name;
    }
    EXPECT_EQ(calls(kSpeaker, "Connect"), 0u);
    EXPECT_EQ(calls(kAdapterPath, "RemoveDevice"), 0u);
    EXPECT_EQ(property<std::string>(kSpeaker, kBluezDevice, "Alias"), "Speaker");
    // BlueZ's own refusals read as the page's texts.
    refuse(kKeyboard, "Connect", "Resource Not Ready", "NotReady");
    // BlueZ's NotReady error on Connect is reported with the same text as an adapter that is
    // turned off.
    auto off = service::backend(Device::system).connect(kKeyboard);
    ASSERT_FALSE(off);
    EXPECT_EQ(off.error().message, "Bluetooth is turned off");
}

// pair succeeds with an empty optional when both the pairing and the connection that follows it
// worked. An agent is registered for the pairing and unregistered after it.
TEST_F(BluezServiceTest, PairingRegistersAnAgentForItsLengthAndThenConnects) {
    auto paired = service::backend(Device::system).pair(kSpeaker);
    ASSERT_TRUE(paired) << paired.error().message;
    EXPECT_FALSE(*paired);
    auto registered = bluez_.calls("/org/bluez", "RegisterAgent");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(std::string(registered[0][0].get<sdbus::ObjectPath>()), bluez::daemon::kAgentPath);
    EXPECT_EQ(registered[0][1].get<std::string>(), "NoInputNoOutput");
    EXPECT_EQ(calls("/org/bluez", "UnregisterAgent"), 1u);
    EXPECT_EQ(calls(kSpeaker, "Pair"), 1u);
    EXPECT_EQ(calls(kSpeaker, "Connect"), 1u);
    EXPECT_TRUE(find(*service::backend(Device::system).devices(), kSpeaker)->paired);

    // A device that is already paired is refused before Pair is called, so the count of Pair calls
    // stays at one.
    auto again = service::backend(Device::system).pair(kSpeaker);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "Speaker is already paired");
    EXPECT_EQ(calls(kSpeaker, "Pair"), 1u);
}

// A refused Connect after a good Pair still counts as a successful pairing, with the reason
// carried in the optional. A refused Pair is an error.
TEST_F(BluezServiceTest, PairingFailuresAndAConnectionThatDoesNotFollow) {
    refuse(kSpeaker, "Connect", "Page Timeout", "ConnectionAttemptFailed");
    auto unconnected = service::backend(Device::system).pair(kSpeaker);
    ASSERT_TRUE(unconnected) << unconnected.error().message;
    EXPECT_EQ(*unconnected, std::optional<std::string>("the device did not answer"));

    const std::string watch = bluez_.add_device("hci0", "AA:BB:CC:DD:EE:05", "Watch");
    refuse(watch, "Pair", "Authentication Rejected", "AuthenticationRejected");
    auto rejected = service::backend(Device::system).pair(watch);
    ASSERT_FALSE(rejected);
    EXPECT_EQ(rejected.error().message, "the pairing was refused");
    // The agent goes with the failed pairing too.
    EXPECT_EQ(calls("/org/bluez", "UnregisterAgent"), 2u);
}

// BlueZ asks the agent; each question the page cannot show is refused with why, and the first
// refusal is what the pairing reports.
TEST_F(BluezServiceTest, TheAgentRefusesWhatThePageCannotShow) {
    // The agent is served on a connection of its own. The test calls it by that connection's
    // unique name at the agent's path, as BlueZ would.
    auto connection = sdbus::createSystemBusConnection();
    const std::string agent_name = connection->getUniqueName();
    // Declared outside the block so that the refusal is kept after the agent is destroyed at the
    // block's end.
    std::optional<std::string> first;
    {
        bluez::daemon::PairingAgent agent(*connection);
        auto caller = bus_.proxy(agent_name, bluez::daemon::kAgentPath);
        const sdbus::ObjectPath device(kSpeaker);
        // Returns the D-Bus error name a call failed with, or "accepted" when the call returned
        // normally.
        auto refused = [&](auto&& call) {
            try {
                call();
            } catch (const sdbus::Error& error) {
                return error.getName();
            }
            return std::string("accepted");
        };
        // The passkey request comes first among the refused questions, so its reason is the one
        // refusal() reports.
        EXPECT_EQ(refused([&] {
                      std::uint32_t passkey = 0;
                      caller->callMethod("RequestPasskey")
                          .onInterface("org.bluez.Agent1")
                          .withArguments(device)
                          .storeResultsTo(passkey);
                  }),
                  "org.bluez.Error.Rejected");
        EXPECT_EQ(refused([&] {
                      caller->callMethod("RequestConfirmation")
                          .onInterface("org.bluez.Agent1")
                          .withArguments(device, std::uint32_t{123456});
                  }),
                  "org.bluez.Error.Rejected");
        EXPECT_EQ(refused([&] {
                      std::string pin;
                      caller->callMethod("RequestPinCode")
                          .onInterface("org.bluez.Agent1")
                          .withArguments(device)
                          .storeResultsTo(pin);
                  }),
                  "org.bluez.Error.Rejected");
        // Release asks the page nothing, so the agent accepts it.
        EXPECT_EQ(refused([&] { caller->callMethod("Release").onInterface("org.bluez.Agent1"); }),
                  "accepted");
        // Three questions were refused, but only the reason for the first one is kept.
        first = agent.refusal();
    }
    EXPECT_EQ(first,
              std::optional<std::string>("it asks for a passkey, which Settings cannot take"));
}

// The bus runs with no BlueZ on it; an empty address would mean the bus itself failed to start.
// Every operation, including the device ones, reports the same missing-service text.
TEST(BluezServiceMissing, EveryOperationSaysBlueZIsNotRunning) {
    MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    const std::string missing = "BlueZ is not running on this system";
    EXPECT_EQ(service::backend(Device::system).devices().error().message, missing);
    EXPECT_EQ(service::backend(Device::system).is_powered().error().message, missing);
    EXPECT_EQ(service::backend(Device::system).is_scanning().error().message, missing);
    EXPECT_EQ(service::backend(Device::system).set_powered(true).error().message, missing);
    EXPECT_EQ(service::backend(Device::system).start_scan().error().message, missing);
    EXPECT_EQ(service::backend(Device::system).stop_scan().error().message, missing);
    EXPECT_EQ(service::backend(Device::system).pair(kSpeaker).error().message, missing);
    EXPECT_EQ(service::backend(Device::system).connect(kSpeaker).error().message, missing);
    EXPECT_EQ(service::backend(Device::system).forget(kSpeaker).error().message, missing);
}

// BlueZ runs but no adapter was added. Operations on adapters and devices then report a missing
// adapter rather than a missing service.
TEST(BluezServiceMissing, AMachineWithoutAnAdapterSaysSo) {
    MockSystemBus bus;
    ASSERT_TRUE(MockBluez(bus).start()) << bus.error();
    const std::string none = "this machine has no Bluetooth adapter";
    EXPECT_EQ(service::backend(Device::system).devices().error().message, none);
    EXPECT_EQ(service::backend(Device::system).is_powered().error().message, none);
    EXPECT_EQ(service::backend(Device::system).set_powered(true).error().message, none);
    EXPECT_EQ(service::backend(Device::system).start_scan().error().message, none);
}

}  // namespace
