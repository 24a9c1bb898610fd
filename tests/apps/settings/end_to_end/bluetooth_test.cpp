// The Bluetooth section of the real program on a private bus: its resource and device items,
// the operations that change the simulated adapter, and the page a person presses.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using testing::ids_of;

using nlohmann::json;

// Resource id of the Bluetooth section, passed to Invoke and to resource_when.
constexpr const char* kBluetoothSection = "settings.section:bluetooth";
// Each device item's id is this prefix followed by a device key. For example, kItem + kKeyboard
// gives "settings.bluetooth-device:/org/bluez/hci0/dev_F4_73_35_9A_10_C2". device() matches the
// same "/org/bluez/hci0/" path against the state file.
const std::string kItem = "settings.bluetooth-device:/org/bluez/hci0/";
const std::string kHeadphones = "dev_AC_80_0A_11_22_33";
const std::string kKeyboard = "dev_F4_73_35_9A_10_C2";
const std::string kPhone = "dev_5C_B1_3E_07_AA_19";
const std::string kSpeaker = "dev_00_1B_66_C4_52_8E";

// Each test gets its own freshly launched program, so adapter changes made by one test never reach
// another.
class BluetoothEndToEnd : public ::testing::Test {
  protected:
    // ASSERT inside SetUp ends the test before its body when the launch fails, and prints the
    // program's own error.
    void SetUp() override { ASSERT_TRUE(app_.launch()) << app_.error(); }

    // Invokes the action and answers the outcome once it is no longer pending.
    json run(const std::string& resource, const std::string& action,
             const std::string& args = "{}") {
        // Invoke answers with a JSON outcome as text, which may still be pending.
        std::string text;
        app_.proxy()
            .callMethod("Invoke")
            .onInterface(testing::RunningApp::kInterface)
            .withArguments(resource, action, args)
            .storeResultsTo(text);
        // Handing the outcome to finished waits until it settles, so the state-file checks that
        // follow see the change.
        return finished(json::parse(text));
    }

    // Presses a window node by id as a person would: the "click" action with an empty argument.
    json activate(const std::string& id) {
        std::string text;
        app_.proxy()
            .callMethod("Activate")
            .onInterface(testing::RunningApp::kInterface)
            .withArguments(id, std::string("click"), std::string())
            .storeResultsTo(text);
        // Like run, the outcome is waited on until it is no longer pending.
        return finished(json::parse(text));
    }

    json finished(json outcome) { return testing::finished(app_, std::move(outcome)); }

    // Reads the adapter's state straight from the program's state file. It parses with exceptions
    // turned off, so a broken file does not throw here.
    json bluetooth_state() {
        std::ifstream in(app_.home() / "state" / "device.json");
        return json::parse(in, nullptr, false)["bluetooth"];
    }
    // Linear search over the listed devices. It gives a null json when no device has that path, so
    // the callers' equality checks then fail instead of matching.
    json device(const std::string& key) {
        const json state = bluetooth_state();
        for (const json& d : state["devices"]) {
            if (d["path"] == "/org/bluez/hci0/" + key) return d;
        }
        return json();
    }

    json accessibility() { return testing::accessibility(app_); }
    // The label of the shown node with that id, once the window shows it as `expected`
    // (the page follows at its next turn); the last label seen when it does not within a few
    // seconds, empty when no such node is shown.
    std::string label(const std::string& id, const std::string& expected) {
        // Polls every 5 ms for up to five seconds, because the page redraws only at its next turn
        // after an operation completes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The first read comes before the loop, so a label that already matches returns at once
        // without sleeping.
        std::string seen = text_of(find(accessibility(), id), "label");
        while (seen != expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            seen = text_of(find(accessibility(), id), "label");
        }
        // Returning the last label seen, not a bool, lets EXPECT_EQ print what the window actually
        // showed.
        return seen;
    }
    // Takes one snapshot with no waiting and needs an exact label match. It is used only after
    // label() has already waited for the page to catch up.
    bool shows_text(const std::string& text) { return contains_label(accessibility(), text); }

    testing::RunningApp app_;

  private:
    // Gives an empty string when the key is absent or not a string. This way a missing node reads
    // as an empty label.
    static std::string text_of(const json& node, const char* key) {
        return node.contains(key) && node[key].is_string() ? node[key].get<std::string>()
                                                          : std::string();
    }
    // Depth-first search in which arrays are walked in order and the first node with the id wins.
    // It gives null when nothing matches.
    static json find(const json& tree, const std::string& id) {
        if (tree.is_array()) {
            for (const json& child : tree) {
                if (json found = find(child, id); !found.is_null()) return found;
            }
            return json();
        }
        if (text_of(tree, "id") == id) return tree;
        return tree.contains("children") ? find(tree["children"], id) : json();
    }
    // Compares whole labels exactly, so a label that only contains the text does not count.
    static bool contains_label(const json& tree, const std::string& label) {
        if (tree.is_array()) {
            for (const json& child : tree) {
                if (contains_label(child, label)) return true;
            }
            return false;
        }
        if (text_of(tree, "label") == label) return true;
        return tree.contains("children") && contains_label(tree["children"], label);
    }
};

// Waits for four children because the device items can appear after the section itself does.
TEST_F(BluetoothEndToEnd, TheSectionListsItsActionsAndOneItemPerListedDevice) {
    const json section = testing::resource_when(app_, kBluetoothSection, [](const json& r) {
        return r.contains("children") && r["children"].size() == 4;
    });
    ASSERT_TRUE(section.is_object()) << section;
    EXPECT_EQ(ids_of(section["actions"]),
              (std::vector<std::string>{"open", "bluetooth", "scan", "refresh"}));
    // Pairs each expected device key with its action ids, in the order the item must list them.
    struct Item {
        std::string key;
        std::vector<std::string> actions;
    };
    const std::vector<Item> items = {{kHeadphones, {"disconnect", "forget"}},
                                     {kKeyboard, {"connect", "forget"}},
                                     {kPhone, {"connect", "forget"}},
                                     {kSpeaker, {"pair"}}};
    // Galaxy Buds2 was never discovered: the adapter does not list it.
    ASSERT_EQ(section["children"].size(), items.size()) << section["children"];
    // Children must come in exactly this order, headphones through speaker, matched by index.
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(section["children"][i]["id"], kItem + items[i].key);
        EXPECT_EQ(ids_of(section["children"][i]["actions"]), items[i].actions) << items[i].key;
    }
}

// The steps run in sequence on one adapter, so each check depends on the state left by the one
// before it.
TEST_F(BluetoothEndToEnd, OperationsChangeTheAdapterAndThePageFollows) {
    json off = run(kBluetoothSection, "bluetooth", R"({"value":false})");
    EXPECT_EQ(off["state"], "completed") << off;
    EXPECT_EQ(off["output"], "Bluetooth disabled.");
    EXPECT_EQ(bluetooth_state()["powered"], false);
    json on = run(kBluetoothSection, "bluetooth", R"({"value":true})");
    EXPECT_EQ(on["output"], "Bluetooth enabled.") << on;
    EXPECT_EQ(bluetooth_state()["powered"], true);
    // Asking for the state the adapter is in completes, and the next operation is taken.
    json again = run(kBluetoothSection, "bluetooth", R"({"value":true})");
    EXPECT_EQ(again["state"], "completed") << again;
    EXPECT_EQ(again["output"], "Bluetooth enabled.");
    // refresh is called with the default "{}" arguments.
    EXPECT_EQ(run(kBluetoothSection, "refresh")["output"], "Bluetooth devices refreshed.");

    // The keyboard starts paired but not connected, so its item offered "connect" in the listing
    // test.
    json connected = run(kItem + kKeyboard, "connect");
    EXPECT_EQ(connected["output"], "Connected MX Keys.") << connected;
    EXPECT_EQ(device(kKeyboard)["connected"], true);
    // The disconnect button's id embeds the device key, so waiting for its label shows the page
    // has followed the connection.
    EXPECT_EQ(label("settings.bluetooth.disconnect." + kKeyboard, "Disconnect"), "Disconnect");
    EXPECT_TRUE(shows_text("Connected \u00b7 Battery 45%"));
    json disconnected = run(kItem + kKeyboard, "disconnect");
    EXPECT_EQ(disconnected["output"], "Disconnected MX Keys.") << disconnected;
    EXPECT_EQ(device(kKeyboard)["connected"], false);
    EXPECT_EQ(label("settings.bluetooth.connect." + kKeyboard, "Connect"), "Connect");
    EXPECT_TRUE(shows_text("Paired \u00b7 Battery 45%"));

    // One pair operation leaves the speaker both paired and connected, as the two checks below
    // show.
    json paired = run(kItem + kSpeaker, "pair");
    EXPECT_EQ(paired["output"], "JBL Flip 6 is paired and connected.") << paired;
    EXPECT_EQ(device(kSpeaker)["paired"], true);
    EXPECT_EQ(device(kSpeaker)["connected"], true);
    EXPECT_EQ(label("settings.bluetooth.disconnect." + kSpeaker, "Disconnect"), "Disconnect");

    json forgot = run(kItem + kSpeaker, "forget");
    EXPECT_EQ(forgot["output"], "Forgot JBL Flip 6.") << forgot;
    EXPECT_EQ(device(kSpeaker)["paired"], false);

    // The phone is out of range: the device refuses the connection.
    json refused = run(kItem + kPhone, "connect");
    // A failed outcome carries its text under "message", not "output".
    EXPECT_EQ(refused["state"], "failed") << refused;
    EXPECT_EQ(refused["message"],
              "Could not connect Pixel 8: Pixel 8 is out of range. Check that it is awake and in "
              "range, then retry.");
    EXPECT_EQ(device(kPhone)["connected"], false);
}

TEST_F(BluetoothEndToEnd, APersonOpensDetailsAndRunsDiscoveryFromThePage) {
    // The page must be open before its nodes can be found or pressed.
    ASSERT_EQ(run(kBluetoothSection, "open")["state"], "completed");
    // ASSERT, since pressing a details node that is not shown would make every later check
    // meaningless.
    ASSERT_EQ(label("settings.bluetooth.details." + kHeadphones, "Details"), "Details");
    json details = activate("settings.bluetooth.details." + kHeadphones);
    EXPECT_EQ(details["state"], "completed") << details;
    // While expanded the same node reads "Less", and the device's address appears in colon form.
    EXPECT_EQ(label("settings.bluetooth.details." + kHeadphones, "Less"), "Less");
    EXPECT_TRUE(shows_text("AC:80:0A:11:22:33"));

    // One scan node both starts and stops discovery, and its label turns to "Stop discovery" while
    // discovery runs.
    json started = activate("settings.bluetooth.scan");
    EXPECT_EQ(started["state"], "completed") << started;
    EXPECT_EQ(started["output"], "Bluetooth discovery started.");
    EXPECT_EQ(bluetooth_state()["discovering"], true);
    EXPECT_EQ(label("settings.bluetooth.scan", "Stop discovery"), "Stop discovery");
    json stopped = activate("settings.bluetooth.scan");
    EXPECT_EQ(stopped["output"], "Bluetooth discovery stopped.") << stopped;
    EXPECT_EQ(bluetooth_state()["discovering"], false);

    // The page's frame at the window's size.
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-bluetooth"));
}

}  // namespace
}  // namespace settings
