// The Bluetooth section of the real program on the machine's own services, without a simulated
// device: BlueZ is a mock on a system bus of the test's own.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "shared/bus_calls.hpp"
#include "shared/mock_bluez.hpp"
#include "support/host_calls.hpp"
#include "support/item_controls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using mirn::testing::MockBluez;
using mirn::testing::MockSystemBus;
using nlohmann::json;

constexpr const char* kBluetoothOnTheSystem = "settings.section:bluetooth";
constexpr const char* kAdapterPath = "/org/bluez/hci0";
constexpr const char* kDevice = "org.bluez.Device1";
const std::string kItem = "settings.bluetooth-device:/org/bluez/hci0/";
const std::string kBuds = "dev_10_20_30_40_50_01";
const std::string kKeyboard = "dev_10_20_30_40_50_02";
const std::string kSpeaker = "dev_10_20_30_40_50_03";

class BluetoothOnTheSystem : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(bus_.address().empty()) << bus_.error(); }

    // BlueZ with one adapter: ear buds paired and connected at 65%, a keyboard paired, a
    // speaker nearby.
    void start_bluez() {
        ASSERT_TRUE(bluez_.start()) << bus_.error();
        bluez_.add_adapter("hci0", "Workstation");
        bluez_.add_device("hci0", "10:20:30:40:50:01", "Studio Buds");
        bluez_.add_device("hci0", "10:20:30:40:50:02", "Desk Keyboard");
        bluez_.add_device("hci0", "10:20:30:40:50:03", "Garden Speaker");
        bluez_.pair("hci0", "10:20:30:40:50:01", 0x240404);
        bluez_.connect("hci0", "10:20:30:40:50:01", path(kBuds));
        bluez_.set_battery(path(kBuds), 65);
        bluez_.pair("hci0", "10:20:30:40:50:02", 0x2540);
        bluez_.connect_for_real(path(kKeyboard));
    }

    void launch() {
        ASSERT_TRUE(
            app_.launch(std::chrono::seconds(20),
                        {"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus_.address()}))
            << app_.error();
        ASSERT_EQ(run(kBluetoothOnTheSystem, "open")["state"], "completed");
    }

    static std::string path(const std::string& key) { return "/org/bluez/hci0/" + key; }

    std::size_t calls(const std::string& object, const std::string& method) {
        return bluez_.count(object, method);
    }
    json run(const std::string& resource, const std::string& action,
             const std::string& args = "{}") {
        return testing::finished(app_, testing::invoke(app_, resource, action, args));
    }
    json activate(const std::string& id) {
        return testing::finished(app_, testing::activate(app_, id, "click", {}));
    }
    bool shows(const std::string& text) { return testing::shows_soon(app_, text); }
    std::string label(const std::string& id) {
        const json node = testing::node_with_id(testing::accessibility(app_), id);
        return node.is_object() && node.contains("label") ? node["label"].get<std::string>()
                                                          : std::string();
    }

    MockSystemBus bus_;
    MockBluez bluez_{bus_};
    testing::RunningApp app_;
};

TEST_F(BluetoothOnTheSystem, ThePageListsBlueZsDevicesAndNothingInvented) {
    start_bluez();
    launch();
    for (const char* text : {"Studio Buds", "Desk Keyboard", "Garden Speaker",
                             "Connected \u00b7 Battery 65%", "Paired", "Nearby"}) {
        EXPECT_TRUE(shows(text)) << text;
    }
    const std::string tree = testing::accessibility(app_).dump();
    for (const char* invented : {"WH-1000XM4", "MX Keys", "Pixel 8", "JBL Flip 6"}) {
        EXPECT_EQ(tree.find(invented), std::string::npos) << invented;
    }
    // The items keep the object paths as their ids.
    const json section = json::parse(app_.call("Resource", kBluetoothOnTheSystem));
    std::vector<std::string> items;
    for (const json& child : section["children"]) items.push_back(child["id"]);
    EXPECT_EQ(items,
              (std::vector<std::string>{kItem + kBuds, kItem + kKeyboard, kItem + kSpeaker}));
    EXPECT_EQ(activate("settings.bluetooth.details." + kBuds)["state"], "completed");
    EXPECT_TRUE(shows("10:20:30:40:50:01"));
    // Each device's controls, the open details' too, say which device they act on.
    const json page = testing::accessibility(app_);
    EXPECT_EQ(testing::unsaid_items(page), std::vector<std::string>{});
    EXPECT_EQ(testing::items_with_controls(page),
              (std::set<std::string>{"Studio Buds", "Desk Keyboard", "Garden Speaker"}));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-bluetooth-bluez"));
}

TEST_F(BluetoothOnTheSystem, PairConnectForgetAndTheAdapterReachBlueZ) {
    start_bluez();
    launch();
    ASSERT_TRUE(shows("Garden Speaker"));

    const json paired = run(kItem + kSpeaker, "pair");
    EXPECT_EQ(paired["output"], "Garden Speaker is paired and connected.") << paired;
    EXPECT_EQ(calls(path(kSpeaker), "Pair"), 1u);
    EXPECT_EQ(calls("/org/bluez", "RegisterAgent"), 1u);
    EXPECT_EQ(calls("/org/bluez", "UnregisterAgent"), 1u);
    EXPECT_TRUE(bluez_.property<bool>(path(kSpeaker), kDevice, "Paired"));

    const json connected = run(kItem + kKeyboard, "connect");
    EXPECT_EQ(connected["output"], "Connected Desk Keyboard.") << connected;
    EXPECT_EQ(calls(path(kKeyboard), "Connect"), 1u);
    EXPECT_TRUE(testing::becomes(
        [&] { return label("settings.bluetooth.disconnect." + kKeyboard) == "Disconnect"; }));

    const json forgot = run(kItem + kKeyboard, "forget");
    EXPECT_EQ(forgot["output"], "Forgot Desk Keyboard.") << forgot;
    auto removed = bluez_.calls(kAdapterPath, "RemoveDevice");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(std::string(removed[0][0].get<sdbus::ObjectPath>()), path(kKeyboard));
    EXPECT_TRUE(
        testing::becomes([&] { return label("settings.bluetooth.details." + kKeyboard).empty(); }));

    const json started = activate("settings.bluetooth.scan");
    EXPECT_EQ(started["output"], "Bluetooth discovery started.") << started;
    EXPECT_EQ(calls(kAdapterPath, "StartDiscovery"), 1u);
    EXPECT_TRUE(
        testing::becomes([&] { return label("settings.bluetooth.scan") == "Stop discovery"; }));
    const json stopped = activate("settings.bluetooth.scan");
    EXPECT_EQ(stopped["output"], "Bluetooth discovery stopped.") << stopped;
    EXPECT_EQ(calls(kAdapterPath, "StopDiscovery"), 1u);

    const json off = run(kBluetoothOnTheSystem, "bluetooth", R"({"value":false})");
    EXPECT_EQ(off["output"], "Bluetooth disabled.") << off;
    EXPECT_FALSE(bluez_.property<bool>(kAdapterPath, "org.bluez.Adapter1", "Powered"));
}

// A BlueZ that stops answering holds nothing on the window's thread: what automation reads
// answers at once, and a device change is judged by the devices as last read.
TEST_F(BluetoothOnTheSystem, ABlueZThatDoesNotAnswerNeverHoldsTheWindow) {
    start_bluez();
    launch();
    ASSERT_EQ(testing::resource_with_items(app_, kBluetoothOnTheSystem)["children"].size(), 3U);
    bluez_.fall_silent(30);

    // Generous bounds: BlueZ's own calls wait 5 s each before they give up.
    constexpr auto kPrompt = std::chrono::seconds(1);
    const auto timed = [&](auto&& call) {
        const auto before = std::chrono::steady_clock::now();
        call();
        return std::chrono::steady_clock::now() - before;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < until) {
        EXPECT_LT(timed([&] { EXPECT_TRUE(app_.snapshot().has_value()); }), kPrompt);
        EXPECT_LT(timed([&] { app_.call("Resource", kBluetoothOnTheSystem); }), kPrompt);
        std::string resources;
        EXPECT_LT(timed([&] {
                      app_.proxy()
                          .callMethod("Resources")
                          .onInterface(testing::RunningApp::kInterface)
                          .storeResultsTo(resources);
                  }),
                  kPrompt);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Judged by what BlueZ last said: the buds paired already, or, once a reading has given up
    // on BlueZ, that failure. Either way the refusal is the answer to the start itself.
    json started;
    EXPECT_LT(timed([&] {
                  started = testing::start_operation(
                      app_, "settings.bluetooth-operation", testing::kEffect,
                      R"({"Pair":{"path":")" + path(kBuds) + R"("}})");
              }),
              kPrompt);
    EXPECT_EQ(started["state"], "failed") << started;
    EXPECT_FALSE(started.value("message", "").empty()) << started;
}

// While the page is open it follows BlueZ: a device found during discovery is listed, and
// BlueZ gone is said.
TEST_F(BluetoothOnTheSystem, ThePageFollowsBlueZWhileItIsOpen) {
    start_bluez();
    launch();
    ASSERT_TRUE(shows("Garden Speaker"));
    const json started = activate("settings.bluetooth.scan");
    ASSERT_EQ(started["output"], "Bluetooth discovery started.") << started;

    bluez_.add_device("hci0", "10:20:30:40:50:04", "Hallway Lamp");
    EXPECT_TRUE(shows("Hallway Lamp"));

    ASSERT_TRUE(bus_.stop_mock(MockBluez::kService)) << bus_.error();
    EXPECT_TRUE(shows("The device list could not be read: BlueZ is not running on this system."))
        << testing::accessibility(app_).dump();
    // Nobody reports the adapter now: the switch claims neither on nor off.
    const json power = testing::node_with_id(testing::accessibility(app_), "bluetooth.toggle");
    ASSERT_TRUE(power.is_object());
    EXPECT_TRUE(power["states"]["checked"].is_null()) << power;
    EXPECT_EQ(power["states"]["enabled"], false) << power;
}

// An adapter turned off elsewhere sees nothing nearby: the speaker it last found is not offered
// for pairing, and the paired devices stay listed without a press that could only fail.
TEST_F(BluetoothOnTheSystem, WithTheAdapterOffNothingReadsAsNearby) {
    start_bluez();
    launch();
    ASSERT_TRUE(shows("Garden Speaker"));
    bluez_.set(kAdapterPath, MockBluez::kAdapter, "Powered", false);
    EXPECT_TRUE(shows("Bluetooth is off."));
    const json page = testing::accessibility(app_);
    EXPECT_FALSE(testing::tree_shows(page, "Garden Speaker")) << page;
    EXPECT_FALSE(testing::tree_shows(page, "Nearby")) << page;
    EXPECT_TRUE(testing::tree_shows(page, "Studio Buds"));
    const json disconnect = testing::node_with_id(page, "settings.bluetooth.disconnect." + kBuds);
    ASSERT_TRUE(disconnect.is_object()) << page;
    EXPECT_EQ(disconnect["states"]["enabled"], false) << disconnect;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-bluetooth-adapter-off"));
}

// An open page beside a BlueZ that talks as one does during a discovery: what it says about
// what the page does not show (a device's transmit power) costs no reading; nor does the mock's
// log of the calls the page's own reading made.
TEST_F(BluetoothOnTheSystem, AnIdlePageReadsNothingForWhatItDoesNotShow) {
    using namespace std::chrono_literals;
    start_bluez();
    mirn::testing::BusCalls calls(bus_.address(), MockBluez::kService);
    ASSERT_TRUE(calls.started());
    launch();
    ASSERT_TRUE(shows("Garden Speaker"));
    std::this_thread::sleep_for(2s);
    calls.reset();
    using Props = std::map<std::string, sdbus::Variant>;
    for (int i = 0; i < 20; ++i) {
        bus_.mock_call(MockBluez::kService, path(kSpeaker), "UpdateProperties",
                       std::string(kDevice),
                       Props{{"TxPower", sdbus::Variant(static_cast<std::int16_t>(4 + i % 3))}});
        std::this_thread::sleep_for(250ms);
    }
    std::this_thread::sleep_for(1s);
    EXPECT_LE(calls.count("GetManagedObjects"), 3u) << calls.count();
    RecordProperty("calls_while_idle", static_cast<int>(calls.count()));

    // A change it shows is read.
    bluez_.set(path(kSpeaker), kDevice, "Alias", std::string("Patio Speaker"));
    EXPECT_TRUE(shows("Patio Speaker"));
}

TEST_F(BluetoothOnTheSystem, WithoutBlueZThePageSaysSo) {
    launch();
    EXPECT_TRUE(shows("The device list could not be read: BlueZ is not running on this system."));
    const nlohmann::json page = testing::accessibility(app_);
    // Whether the radio is on is not known, so the switch says nothing and cannot be pressed.
    const nlohmann::json power = testing::node_with_id(page, "bluetooth.toggle");
    ASSERT_FALSE(power.is_null()) << page;
    EXPECT_EQ(power["states"]["enabled"], false) << power;
    EXPECT_TRUE(power["states"]["checked"].is_null()) << power;
    // Nor can discovery start without an adapter that answers.
    const nlohmann::json scan = testing::node_with_id(page, "settings.bluetooth.scan");
    ASSERT_FALSE(scan.is_null()) << page;
    EXPECT_EQ(scan["states"]["enabled"], false) << scan;
    const std::string tree = page.dump();
    for (const char* invented : {"WH-1000XM4", "MX Keys", "Pixel 8", "JBL Flip 6"}) {
        EXPECT_EQ(tree.find(invented), std::string::npos) << invented;
    }
    const json refreshed = run(kBluetoothOnTheSystem, "refresh");
    EXPECT_EQ(refreshed["state"], "failed") << refreshed;
    EXPECT_EQ(refreshed["message"],
              "Could not refresh Bluetooth devices: BlueZ is not running on this system");
    // The page lists no device to press, but an operation naming one is refused for the same
    // reason.
    const json paired = testing::finished(
        app_, testing::start_operation(app_, "settings.bluetooth-operation", testing::kEffect,
                                       R"({"Pair":{"path":")" + path(kSpeaker) + R"("}})"));
    EXPECT_EQ(paired["state"], "failed") << paired;
    EXPECT_EQ(paired["message"], "BlueZ is not running on this system");
    // A list nobody could read is not shown as empty; the refused refresh says why.
    EXPECT_TRUE(shows("Could not refresh devices: BlueZ is not running on this system"));
    EXPECT_TRUE(shows("The device list could not be read."));
    EXPECT_FALSE(testing::tree_shows(
        testing::accessibility(app_),
        "No devices found. Put a device in pairing mode, then start discovery."));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-bluetooth-no-bluez"));
}

TEST_F(BluetoothOnTheSystem, WithoutAnAdapterThePageSaysSo) {
    ASSERT_TRUE(bluez_.start()) << bus_.error();
    launch();
    EXPECT_TRUE(shows("The device list could not be read: this machine has no Bluetooth adapter."));
    const json on = run(kBluetoothOnTheSystem, "bluetooth", R"({"value":true})");
    EXPECT_EQ(on["state"], "failed") << on;
    EXPECT_EQ(on["message"],
              "Could not change Bluetooth power: this machine has no Bluetooth adapter");
}

}  // namespace
}  // namespace settings
