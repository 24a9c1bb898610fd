// The Bluetooth page as the pane shows it: its blocks follow the state, and what a person
// presses reaches the device through the section's actions.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bluetooth_harness.hpp"
#include "json/value.hpp"
#include "panes/bluetooth/bluetooth_catalogue.hpp"
#include "sim_device/device_state.hpp"
#include "ui/focus/focus_order.hpp"

namespace settings::testing {
namespace {

using mirn::ui::host::OutcomeState;

const std::string kHeadphonesPath = "/org/bluez/hci0/dev_AC_80_0A_11_22_33";
const std::string kKeyboardPath = "/org/bluez/hci0/dev_F4_73_35_9A_10_C2";
const std::string kSpeakerPath = "/org/bluez/hci0/dev_00_1B_66_C4_52_8E";

TEST(BluetoothPage, BlocksShowEachDevicesPrimaryActionAndState) {
    BluetoothDevice headphones = fake_device("dev_AA_BB", "Headphones", true, true);
    headphones.battery = 80;
    BluetoothHarness harness({headphones, fake_device("dev_CC", "Keyboard", true, false),
                              fake_device("dev_DD", "Speaker", false, false)});
    EXPECT_EQ(harness.label_of("settings.bluetooth.disconnect.dev_AA_BB"), "Disconnect");
    EXPECT_EQ(harness.label_of("settings.bluetooth.connect.dev_CC"), "Connect");
    EXPECT_EQ(harness.label_of("settings.bluetooth.pair.dev_DD"), "Pair");
    EXPECT_EQ(harness.label_of("settings.bluetooth.details.dev_DD"), "Details");
    EXPECT_TRUE(harness.shows_text("Connected \u00b7 Battery 80%"));
    EXPECT_TRUE(harness.shows_text("Paired"));
    EXPECT_TRUE(harness.shows_text("Nearby"));
    EXPECT_EQ(harness.label_of("settings.bluetooth.scan"), "Find devices");
}

TEST(BluetoothPage, DetailsOfAnUnpairedDeviceShowAddressSignalAndTheAudioNote) {
    BluetoothHarness harness({fake_device("dev_DD", "Speaker", false, false)});
    harness.press(harness.backend->listed[0], "details");
    harness.fixture.settle();
    EXPECT_EQ(harness.label_of("settings.bluetooth.details.dev_DD"), "Less");
    EXPECT_TRUE(harness.shows_text("Address"));
    EXPECT_TRUE(harness.shows_text("-50 dBm"));
    EXPECT_TRUE(harness.shows_text(
        "Sound exposes profiles and codecs only when PipeWire reports selectable capabilities."));
    EXPECT_EQ(harness.label_of("settings.bluetooth.forget.dev_DD"), "");
    EXPECT_FALSE(harness.shows_text("Trust this device"));
}

TEST(BluetoothPage, APairingInProgressWithDetailsOpenIsSavedForALook) {
    BluetoothDevice headphones = fake_device("dev_AC_80_0A_11_22_33", "WH-1000XM4", true, true);
    headphones.battery = 70;
    headphones.trusted = true;
    BluetoothDevice keyboard = fake_device("dev_F4_73_35_9A_10_C2", "MX Keys", true, false);
    keyboard.icon = "input-keyboard";
    keyboard.battery = 45;
    BluetoothHarness harness(
        {headphones, keyboard, fake_device("dev_00_1B_66_C4_52_8E", "JBL Flip 6", false, false)});
    harness.backend->hold_pairing();
    harness.press(headphones, "details");
    harness.hand(bt::Pair{harness.backend->listed[2].path}, 3);
    EXPECT_EQ(harness.label_of("settings.bluetooth.cancel.dev_00_1B_66_C4_52_8E"),
              "Cancel pairing");
    EXPECT_TRUE(harness.shows_text("Trust this device"));
    const auto frame = harness.fixture.save_frame("bluetooth_page_pairing");
    EXPECT_TRUE(std::filesystem::exists(frame));
    harness.backend->release_pairing();
    harness.fixture.settle();
}

// What a press among a device's details came to is said right under the pressed control: the
// trust switch's answer under the switch, above the name field and the buttons, so that nothing
// between the switch and its answer pushes the answer out of the window.
TEST(BluetoothPage, ADetailsAnswerStandsUnderThePressedControl) {
    const BluetoothDevice keyboard = fake_device("dev_F4_73_35_9A_10_C2", "MX Keys", true, false);
    BluetoothHarness harness({keyboard});
    harness.press(keyboard, "details");
    harness.fixture.settle();
    const auto order_of = [&](std::string_view wanted, bool by_id) {
        std::vector<mirn::toolkit::AccessibilityNode> nodes;
        flatten(mirn::ui::accessibility::build_tree(harness.fixture.driver().root()), nodes);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if ((by_id ? nodes[i].id.value_or("") : nodes[i].label) == wanted) return i;
        }
        return nodes.size();
    };
    panes::bluetooth::write_flag(
        harness.fixture.document(),
        panes::bluetooth::device_control_path(keyboard.path, "trusted"), true);
    harness.fixture.settle();
    const std::string trusted = panes::bluetooth::msg::trusted("MX Keys");
    ASSERT_TRUE(harness.shows_text(trusted));
    EXPECT_GT(order_of(trusted, false),
              order_of("settings.bluetooth.trusted.dev_F4_73_35_9A_10_C2", true));
    EXPECT_LT(order_of(trusted, false), order_of("bluetooth.alias.dev_F4_73_35_9A_10_C2", true));
}

// Every press is answered right under the row of the control pressed, the adapter's as well as
// a device's: the switch's at the head of the card, under it; Find devices' under its buttons,
// above the list; a device's under its control also when the reading its press brought moves
// the device up the list.
TEST(BluetoothPage, EachAnswerStandsUnderTheRowOfItsControl) {
    namespace msg = panes::bluetooth::msg;
    const BluetoothDevice headphones = fake_device("dev_AA", "Headphones", true, true);
    const BluetoothDevice keyboard = fake_device("dev_BB", "Keyboard", true, false);
    struct Case {
        std::string name;
        std::function<void(BluetoothHarness&)> press;
        std::string said;
        std::string after;   // the pressed control, or the last of its row
        std::string before;  // what follows that row
    };
    const auto keyboard_first = [&](BluetoothHarness& harness) {
        harness.backend->listed = {harness.backend->listed[1], harness.backend->listed[0]};
    };
    const std::vector<Case> cases = {
        {"the power switch", [](BluetoothHarness& h) { h.hand(bt::SetPowered{false}); },
         std::string(msg::kPoweredOff), "bluetooth.toggle", "settings.bluetooth.scan"},
        {"Find devices", [](BluetoothHarness& h) { h.hand(bt::StartScan{}); },
         std::string(msg::kDiscoveryStarted), "settings.bluetooth.refresh",
         "settings.bluetooth.details.dev_AA"},
        // A list read again as it was is answered all the same.
        {"Refresh", [](BluetoothHarness& h) { h.hand(bt::Refresh{}); },
         std::string(msg::kRefreshed), "settings.bluetooth.refresh",
         "settings.bluetooth.details.dev_AA"},
        {"a row's button",
         [&](BluetoothHarness& h) {
             keyboard_first(h);
             h.hand(bt::Connect{keyboard.path});
         },
         msg::connected("Keyboard"), "settings.bluetooth.details.dev_BB",
         "settings.bluetooth.details.dev_AA"},
        {"the trust switch",
         [&](BluetoothHarness& h) {
             h.press(keyboard, "details");
             h.fixture.settle();
             keyboard_first(h);
             h.press(keyboard, "trusted");
             h.fixture.settle();
         },
         msg::trusted("Keyboard"), "settings.bluetooth.trusted.dev_BB", "bluetooth.alias.dev_BB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BluetoothHarness harness({headphones, keyboard});
        c.press(harness);
        std::vector<mirn::toolkit::AccessibilityNode> nodes;
        flatten(mirn::ui::accessibility::build_tree(harness.fixture.driver().root()), nodes);
        const auto at = [&](std::string_view wanted) {
            std::vector<std::size_t> found;
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                if (nodes[i].id.value_or("") == wanted || nodes[i].label == wanted) {
                    found.push_back(i);
                }
            }
            return found;
        };
        ASSERT_EQ(at(c.said).size(), 1u);
        ASSERT_EQ(at(c.after).size(), 1u);
        ASSERT_EQ(at(c.before).size(), 1u);
        EXPECT_GT(at(c.said)[0], at(c.after)[0]);
        EXPECT_LT(at(c.said)[0], at(c.before)[0]);
    }
}

// The trust switch's answer comes from the worker a while after the press: until then the
// switch says it is not done yet, so that nobody takes the page for answered; then its words
// stand, told once, and the switch waits no more, whether the device took the trust or refused it.
TEST(BluetoothPage, TheTrustSwitchWaitsUntilTheDeviceAnswers) {
    namespace msg = panes::bluetooth::msg;
    const BluetoothDevice keyboard = fake_device("dev_BB", "Keyboard", true, false);
    const std::string control = "settings.bluetooth.trusted.dev_BB";
    struct Case {
        const char* refusal;  // what set_trusted answers; none: it is done
        std::string said;
        bool trusted;
    };
    const Case cases[] = {
        {nullptr, msg::trusted("Keyboard"), true},
        {"Device busy", msg::trust_failed("Device busy"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        BluetoothHarness harness({keyboard});
        if (c.refusal != nullptr) harness.backend->failures["set_trusted"] = c.refusal;
        harness.press(keyboard, "details");
        harness.fixture.settle();
        const auto switch_node = [&] {
            std::vector<mirn::toolkit::AccessibilityNode> nodes;
            flatten(mirn::ui::accessibility::build_tree(harness.fixture.driver().root()), nodes);
            for (const auto& node : nodes) {
                if (node.id == control) return node;
            }
            ADD_FAILURE() << "no " << control;
            return mirn::toolkit::AccessibilityNode{};
        };
        const std::optional<std::string> idle = switch_node().description;
        harness.backend->hold_trust();
        harness.press(keyboard, "trusted");
        harness.fixture.settle();
        EXPECT_TRUE(switch_node().description.value_or("").contains("Not saved yet"))
            << switch_node().description.value_or("(no description)");
        EXPECT_FALSE(shows_text(harness.fixture, c.said));

        harness.backend->release_trust();
        harness.fixture.settle();
        EXPECT_TRUE(shows_text(harness.fixture, c.said));
        EXPECT_EQ(switch_node().description, idle);
        EXPECT_EQ(switch_node().checked, c.trusted);
        // A refusal is said once, by the page's own words.
        std::vector<mirn::toolkit::AccessibilityNode> nodes;
        flatten(mirn::ui::accessibility::build_tree(harness.fixture.driver().root()), nodes);
        EXPECT_EQ(std::ranges::count_if(nodes,
                                        [&](const auto& node) {
                                            return node.label.contains("Device busy");
                                        }),
                  c.refusal != nullptr ? 1 : 0);
    }
}

// "Confirm forget" goes with its device's block once the adapter lists the device no more: the
// keyboard goes to the like control of the device now in its place, else of the one before it,
// else to Find devices; never to the adapter's switch, where a second Return would turn
// Bluetooth off.
TEST(BluetoothPage, AForgottenDeviceHandsTheKeyboardOnAlongTheList) {
    const BluetoothDevice headphones = fake_device("dev_AA", "Headphones", true, true);
    const BluetoothDevice keyboard = fake_device("dev_BB", "Keyboard", true, false);
    struct Case {
        std::string name;
        std::vector<BluetoothDevice> listed;
        BluetoothDevice forgotten;
        std::string heir;
    };
    const Case cases[] = {
        {"the first of two", {headphones, keyboard}, headphones,
         "settings.bluetooth.details.dev_BB"},
        {"the last of two", {headphones, keyboard}, keyboard, "settings.bluetooth.details.dev_AA"},
        {"the only one", {keyboard}, keyboard, "settings.bluetooth.scan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BluetoothHarness harness(c.listed);
        harness.press(c.forgotten, "details");
        harness.fixture.settle();
        harness.press(c.forgotten, "forget");
        harness.fixture.settle();
        const std::string confirm =
            panes::bluetooth::device_control_id(c.forgotten.path, "forget");
        ASSERT_EQ(harness.label_of(confirm), "Confirm forget");
        auto& focus = harness.fixture.driver().interaction().focus();
        mirn::toolkit::Widget* pressed =
            mirn::ui::focus::focusable_with_id(harness.fixture.driver().root(), confirm);
        ASSERT_NE(pressed, nullptr);
        focus.focus(*pressed);
        // BlueZ drops a forgotten device that is not in range.
        std::erase_if(harness.backend->listed,
                      [&](const BluetoothDevice& d) { return d.path == c.forgotten.path; });
        harness.hand(bt::Forget{c.forgotten.path});
        harness.fixture.settle();
        ASSERT_EQ(harness.label_of(confirm), "");
        const mirn::toolkit::Widget* holder = focus.focused();
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->id().value_or(""), c.heir);
    }
}

TEST(BluetoothPage, AnEmptyListSaysWhetherTheAdapterIsLooking) {
    BluetoothHarness idle({});
    EXPECT_TRUE(
        idle.shows_text("No devices found. Put a device in pairing mode, then start discovery."));
    idle.hand(bt::StartScan{});
    EXPECT_TRUE(idle.shows_text("Looking for nearby devices\u2026"));
    EXPECT_EQ(idle.label_of("settings.bluetooth.scan"), "Stop discovery");
}

// With the Bluetooth service gone, no list is shown as empty and the power switch claims
// neither on nor off; the reason is said once, where the list would be, and with nothing pressed
// nothing reads as a refused press.
TEST(BluetoothPage, WhatNobodyCouldReadClaimsNothing) {
    BluetoothHarness harness({fake_device("dev_DD", "Speaker", false, false)});
    const std::string gone = "BlueZ is not running on this system";
    harness.backend->failures["devices"] = gone;
    harness.backend->failures["is_powered"] = gone;
    harness.backend->failures["is_scanning"] = gone;
    harness.fixture.rebuild_pane();
    harness.fixture.settle();
    const std::string empty = "No devices found. Put a device in pairing mode, then start discovery.";
    EXPECT_TRUE(harness.shows_text("The device list could not be read: " + gone + "."));
    EXPECT_FALSE(harness.shows_text("Could not refresh devices: " + gone));
    EXPECT_FALSE(harness.shows_text(empty));
    auto power = [&] {
        std::vector<mirn::toolkit::AccessibilityNode> nodes;
        flatten(mirn::ui::accessibility::build_tree(harness.fixture.driver().root()), nodes);
        for (const auto& node : nodes) {
            if (node.id == "bluetooth.toggle") return node;
        }
        return mirn::toolkit::AccessibilityNode{};
    };
    EXPECT_EQ(power().checked, std::nullopt);
    EXPECT_FALSE(power().enabled);
    harness.fixture.save_frame("bluetooth-page-unread");

    // The service answers again: its list and power are shown. A refresh that fails later does
    // not leave the old list standing as if it were read.
    harness.backend->failures.clear();
    harness.hand(bt::Refresh{});
    EXPECT_TRUE(harness.shows_text("Speaker"));
    EXPECT_NE(power().checked, std::nullopt);
    harness.backend->failures["devices"] = gone;
    harness.hand(bt::Refresh{});
    // A refresh asked for is answered as refused, and the list does not say why again.
    EXPECT_TRUE(harness.shows_text("Could not refresh devices: " + gone));
    EXPECT_TRUE(harness.shows_text("The device list could not be read."));
    EXPECT_FALSE(harness.shows_text("Speaker"));
    EXPECT_FALSE(harness.shows_text(empty));
}

// A press carried out keeps its answer when the reading after it finds BlueZ gone: nobody
// pressed for that reading, so the list says why and nothing reads as a refused press.
TEST(BluetoothPage, AReadingThatFailsAfterAPressIsSaidByTheList) {
    const auto keyboard = fake_device("dev_KB", "Keyboard", true, false);
    BluetoothHarness harness({keyboard});
    const std::string gone = "BlueZ is not running on this system";
    harness.backend->failures["devices"] = gone;
    harness.hand(bt::Connect{keyboard.path});
    EXPECT_TRUE(harness.shows_text("Connected Keyboard."));
    EXPECT_TRUE(harness.shows_text("The device list could not be read: " + gone + "."));
    EXPECT_FALSE(harness.shows_text("Could not refresh devices: " + gone));
}

// The page on the simulated device, pressed as a person presses it.
class BluetoothLivePage : public ::testing::Test {
  protected:
    BluetoothLivePage()
        : fixture_([](const PaneInputs& in) { return panes::bluetooth::make_pane(in); },
                   Section::Bluetooth) {
        fixture_.settle();
    }

    // Presses the control and waits for the operation it started, whose work runs on the
    // pane's worker.
    mirn::ui::host::Outcome press(std::string_view id) {
        return finish(fixture_.activate(id, "click"));
    }
    // The operation `started` once it has ended.
    mirn::ui::host::Outcome finish(const mirn::ui::host::Outcome& started) {
        auto outcome = started;
        for (int i = 0; i < 200 && outcome.state == OutcomeState::Pending; ++i) {
            fixture_.settle();
            outcome = fixture_.poll(started);
            if (outcome.state == OutcomeState::Pending) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        fixture_.settle();
        return outcome;
    }
    std::string device_json() { return fixture_.home().device_document(); }
    std::string label_of(std::string_view id) { return testing::label_of(fixture_, id); }
    bool shows_text(std::string_view text) { return testing::shows_text(fixture_, text); }

    PaneFixture fixture_;
};

TEST_F(BluetoothLivePage, TheDiscoveryButtonRunsTheScanOperation) {
    const auto started = press("settings.bluetooth.scan");
    EXPECT_EQ(started.state, OutcomeState::Completed) << started.message.value_or("");
    EXPECT_EQ(label_of("settings.bluetooth.scan"), "Stop discovery");
    // Galaxy Buds2 is in range and now discovered.
    EXPECT_EQ(label_of("settings.bluetooth.pair.dev_E8_D0_3C_19_7B_44"), "Pair");
    press("settings.bluetooth.scan");
    EXPECT_EQ(label_of("settings.bluetooth.scan"), "Find devices");
}

TEST_F(BluetoothLivePage, DevicesConnectAndForgetThroughTheirButtons) {
    const auto connected = press("settings.bluetooth.connect.dev_F4_73_35_9A_10_C2");
    EXPECT_EQ(connected.state, OutcomeState::Completed) << connected.message.value_or("");
    EXPECT_EQ(label_of("settings.bluetooth.disconnect.dev_F4_73_35_9A_10_C2"), "Disconnect");

    press("settings.bluetooth.details.dev_F4_73_35_9A_10_C2");
    EXPECT_EQ(label_of("settings.bluetooth.forget.dev_F4_73_35_9A_10_C2"), "Forget\u2026");
    // The first press only asks; the second forgets.
    const auto asked = press("settings.bluetooth.forget.dev_F4_73_35_9A_10_C2");
    EXPECT_EQ(asked.state, OutcomeState::Completed);
    EXPECT_EQ(label_of("settings.bluetooth.forget.dev_F4_73_35_9A_10_C2"), "Confirm forget");
    EXPECT_EQ(label_of("settings.bluetooth.forget.dev_AC_80_0A_11_22_33"), "");
    const auto forgot = press("settings.bluetooth.forget.dev_F4_73_35_9A_10_C2");
    EXPECT_EQ(forgot.state, OutcomeState::Completed) << forgot.message.value_or("");
    EXPECT_EQ(forgot.output, mirn::json::Value(std::string("Forgot MX Keys.")));
    // Not discovering, the adapter lists it no more.
    EXPECT_EQ(label_of("settings.bluetooth.details.dev_F4_73_35_9A_10_C2"), "");
    EXPECT_TRUE(shows_text("Forgot MX Keys. Pair it again to reconnect."));
}

// A device's or the adapter's operation under way says so in its own words, and nothing of
// another program: nobody holds the settings.
TEST_F(BluetoothLivePage, AnOperationUnderWaySaysItInItsOwnWords) {
    const auto description_of = [&](std::string_view id) {
        std::vector<mirn::toolkit::AccessibilityNode> nodes;
        flatten(mirn::ui::accessibility::build_tree(fixture_.driver().root()), nodes);
        for (const auto& node : nodes) {
            if (node.id == id) return node.description.value_or("");
        }
        return std::string();
    };
    struct Case {
        const char* id;
        const char* words;
    };
    for (const Case& c : {Case{"settings.bluetooth.scan", "Looking for devices\u2026"},
                          Case{"settings.bluetooth.connect.dev_F4_73_35_9A_10_C2",
                               "Connecting\u2026"}}) {
        SCOPED_TRACE(c.id);
        const auto started = fixture_.activate(c.id, "click");
        ASSERT_EQ(started.state, OutcomeState::Pending) << started.message.value_or("");
        const std::string waits = description_of(c.id);
        EXPECT_NE(waits.find(c.words), std::string::npos) << waits;
        EXPECT_EQ(waits.find("another program"), std::string::npos) << waits;
        const auto outcome = finish(started);
        EXPECT_EQ(outcome.state, OutcomeState::Completed) << outcome.message.value_or("");
    }
}

// The simulated device keeps of its devices what BlueZ's reading keeps of the adapter's, so
// that the page's word on a list that may have been cut is true of it: over the limit only the
// first devices are listed and the page says more may exist; under it all are, and it says
// nothing of more.
TEST_F(BluetoothLivePage, TheSimulatedDevicesAreReadAsFarAsTheAdaptersAreAndThePageSaysSo) {
    struct Case {
        int devices;
        int listed;
    };
    for (const Case c : {Case{300, 256}, Case{200, 200}}) {
        SCOPED_TRACE(c.devices);
        ASSERT_TRUE(mirn::sim_device::update([&](mirn::sim_device::Json& doc) {
            auto& devices = doc.at("bluetooth").at("devices");
            devices = mirn::sim_device::Json::array();
            for (int i = 0; i < c.devices; ++i) {
                devices.push_back({{"path", "/org/bluez/hci0/dev_" + std::to_string(i)},
                                   {"address", "00:00:00:00:" + std::to_string(i / 100) + ":" +
                                                   std::to_string(i % 100)},
                                   {"name", "Sensor " + std::to_string(i)},
                                   {"icon", "input-keyboard"}, {"rssi", -60},
                                   {"battery", nullptr}, {"paired", true}, {"trusted", false},
                                   {"connected", false}, {"in_range", true},
                                   {"discovered", false}});
            }
            return true;
        }));
        fixture_.rebuild_pane();
        fixture_.settle();
        EXPECT_EQ(shows_text("Only the first 256 devices are listed here; there may be more."),
                  c.listed < c.devices);
        for (const int i : {c.listed - 1, c.listed}) {
            const std::string details = "settings.bluetooth.details.dev_" + std::to_string(i);
            const auto pressed = fixture_.activate(details, "click");
            EXPECT_EQ(pressed.state == OutcomeState::Completed, i < c.listed)
                << details << ": " << pressed.message.value_or("");
        }
    }
}

TEST_F(BluetoothLivePage, ThePowerSwitchRunsThePowerAction) {
    const auto off = press("bluetooth.toggle");
    EXPECT_EQ(off.state, OutcomeState::Completed) << off.message.value_or("");
    EXPECT_NE(device_json().find(R"("powered": false)"), std::string::npos);
    EXPECT_EQ(fixture_.cells().status.get(), OperationStatus(operation_status::Idle{}));
}

// As many devices as the reading keeps: every one is reached by its controls' ids and by the
// keyboard, only those near the window are built, and the page says the reading may have left
// devices out, without counting what it did not read.
TEST(BluetoothPage, EveryDeviceTheReadingKeptIsReachedWhileOnlyThoseInViewAreBuilt) {
    struct Case {
        std::size_t devices;
        bool cut;
    };
    for (const Case c : {Case{256, true}, Case{80, false}}) {
        SCOPED_TRACE(c.devices);
        std::vector<BluetoothDevice> devices;
        for (std::size_t i = 0; i < c.devices; ++i) {
            devices.push_back(fake_device("dev_" + std::to_string(i),
                                          "Device " + std::to_string(i), false, false));
        }
        BluetoothHarness h(devices, Starting::thread, /*scrolled=*/true);
        EXPECT_LT(built_with_prefix(h.fixture, "settings.bluetooth.pair."), std::size_t{40});
        EXPECT_EQ(h.shows_text("Only the first 256 devices are listed here; there may be more."),
                  c.cut);
        EXPECT_FALSE(shows_text_beginning(h.fixture.driver().root(), "At least"));

        for (const bool together : {false, true}) {
            SCOPED_TRACE(together ? "keys together" : "a key a turn");
            const std::vector<std::string> passed =
                tab_from(h.fixture, "settings.bluetooth.pair.dev_1", 2 * 70, together);
            for (int i = 2; i <= 70; ++i) {
                const std::string pair = "settings.bluetooth.pair.dev_" + std::to_string(i);
                EXPECT_NE(std::ranges::find(passed, pair), passed.end()) << pair;
            }
        }

        const std::string last = "dev_" + std::to_string(c.devices - 1);
        const auto pressed = h.fixture.activate("settings.bluetooth.details." + last, "click");
        EXPECT_EQ(pressed.state, mirn::ui::host::OutcomeState::Completed)
            << pressed.message.value_or("");
        h.fixture.settle();
        EXPECT_EQ(h.label_of("settings.bluetooth.details." + last), "Less");
    }
}

}  // namespace
}  // namespace settings::testing
