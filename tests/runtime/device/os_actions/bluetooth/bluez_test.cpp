/*
 * Exercises the BlueZ operations against a simulated device document, covering listing, scanning,
 * pairing, connecting, power, aliases, trust and forgetting, plus what happens when the document
 * is damaged. Each test gets a freshly seeded state from the DeviceTest fixture. edit() changes
 * the stored document before a call, and document() reads back what was saved to disk. find()
 * queries the device list again on every call, so each check sees the state as it is after the
 * preceding calls. Several tests edit devices by their index in the document, so those tests
 * depend on the seeded order.
 */
#include "os_actions/bluetooth/bluez.hpp"

#include <functional>

#include "../device_fixture.hpp"
#include "log/capture.hpp"

namespace {

using os_actions_test::Json;
namespace bluez = mirn::os_actions::bluez;

using BluezTest = os_actions_test::DeviceTest;

// Object paths of seeded devices. Judging by the index edits below, the document holds them in the
// order headphones, keyboard, phone, speaker, buds.
constexpr const char* kSimHeadphones = "/org/bluez/hci0/dev_AC_80_0A_11_22_33";
constexpr const char* kSimKeyboard = "/org/bluez/hci0/dev_F4_73_35_9A_10_C2";
constexpr const char* kSimPhone = "/org/bluez/hci0/dev_5C_B1_3E_07_AA_19";
constexpr const char* kSimSpeaker = "/org/bluez/hci0/dev_00_1B_66_C4_52_8E";
constexpr const char* kSimBuds = "/org/bluez/hci0/dev_E8_D0_3C_19_7B_44";

// Returns nullopt both when the path is absent and when listing itself fails, so
// EXPECT_FALSE(find(...)) cannot tell these two cases apart.
std::optional<bluez::BluetoothDevice> find(const std::string& path) {
    auto list = bluez::devices();
    if (!list) return std::nullopt;
    for (const auto& d : *list) {
        if (d.path == path) return d;
    }
    return std::nullopt;
}

TEST_F(BluezTest, DevicesArePairedOnesAndWhatDiscoveryFound) {
    auto list = bluez::devices();
    ASSERT_TRUE(list);
    // Four entries are listed before any scan; kSimBuds is in the document but only appears while
    // discovery runs.
    ASSERT_EQ(list->size(), 4U);
    EXPECT_EQ((*list)[0].name, "WH-1000XM4");
    EXPECT_TRUE((*list)[0].connected);
    EXPECT_EQ((*list)[0].battery, 70);
    // The third entry has no signal reading, so rssi is empty rather than zero.
    EXPECT_EQ((*list)[2].rssi, std::nullopt);
    EXPECT_FALSE(find(kSimBuds));

    ASSERT_TRUE(bluez::start_scan());
    EXPECT_EQ(bluez::is_scanning(), true);
    EXPECT_TRUE(find(kSimBuds));
    ASSERT_TRUE(bluez::stop_scan());
    // Stopping discovery also drops kSimSpeaker, which was already listed before the scan started,
    // because it is unpaired.
    EXPECT_FALSE(find(kSimBuds));
    EXPECT_FALSE(find(kSimSpeaker));  // unpaired devices leave with the discovery
}

TEST_F(BluezTest, EveryCallRefusesAnUnknownPath) {
    const std::string path = "/org/bluez/hci0/dev_00_00_00_00_00_00";
    const std::string text = "Bluetooth device " + path + " is not known";
    // The operations returning expected<void> share one table so a single loop checks text and
    // kind; pair returns a value, so it is checked separately below.
    const std::function<std::expected<void, mirn::os_actions::Error>()> calls[] = {
        [&] { return bluez::connect(path); },
        [&] { return bluez::disconnect(path); },
        [&] { return bluez::forget(path); },
        [&] { return bluez::set_trusted(path, true); },
        [&] { return bluez::set_alias(path, "Mine"); },
        [&] { return bluez::cancel_pairing(path); },
    };
    for (const auto& call : calls) {
        auto result = call();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().text(), text);
        EXPECT_EQ(result.error().kind, mirn::os_actions::ErrorKind::NotFound);
    }
    EXPECT_EQ(bluez::pair(path).error().text(), text);
    // A device that is in range but was never discovered is not known either.
    EXPECT_EQ(bluez::pair(kSimBuds).error().text(),
              std::string("Bluetooth device ") + kSimBuds + " is not known");
}

// Adapts pair's value result to expected<void> so it fits the Case table's call type; the success
// message is discarded.
std::expected<void, mirn::os_actions::Error> pair_only(const std::string& path) {
    auto paired = bluez::pair(path);
    if (!paired) return std::unexpected(paired.error());
    return {};
}

// Cases run in order on one shared state: the refusals for kSimSpeaker must come before it is
// paired, and the final checks rely on the two successful cases.
TEST_F(BluezTest, DeviceStateDecidesWhatIsAllowed) {
    struct Case {
        const char* name;
        std::function<std::expected<void, mirn::os_actions::Error>()> call;
        std::string error;
    };
    const Case cases[] = {
        {"pair a paired device", [] { return pair_only(kSimHeadphones); },
         "WH-1000XM4 is already paired"},
        {"connect an unpaired device", [] { return bluez::connect(kSimSpeaker); },
         "JBL Flip 6 is not paired"},
        {"connect a device out of range", [] { return bluez::connect(kSimPhone); },
         "Pixel 8 is out of range"},
        {"cancel with no pairing running", [] { return bluez::cancel_pairing(kSimSpeaker); },
         "no pairing with JBL Flip 6 is in progress"},
        {"connect a paired device", [] { return bluez::connect(kSimKeyboard); }, ""},
        {"pair a new device", [] { return pair_only(kSimSpeaker); }, ""},
    };
    for (const Case& c : cases) {
        auto result = c.call();
        // An empty expected error marks a case that must succeed; on failure, the operation's own
        // error text is printed.
        if (c.error.empty()) {
            ASSERT_TRUE(result) << c.name << ": " << result.error().text();
        } else {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error().text(), c.error) << c.name;
        }
    }
    EXPECT_TRUE(find(kSimKeyboard)->connected);
    EXPECT_TRUE(find(kSimSpeaker)->paired);
    // Pairing alone left the speaker connected, so a successful pair also connects.
    EXPECT_TRUE(find(kSimSpeaker)->connected);
}

TEST_F(BluezTest, PairingThatCannotConnectSaysWhy) {
    // devices[3] is kSimSpeaker. With connection refused, pair still succeeds and returns an
    // explanation instead of an error.
    edit([](Json& doc) { doc.at("bluetooth").at("devices")[3]["connectable"] = false; });
    auto paired = bluez::pair(kSimSpeaker);
    ASSERT_TRUE(paired);
    EXPECT_EQ(*paired, "JBL Flip 6 paired but did not accept a connection");
    EXPECT_TRUE(find(kSimSpeaker)->paired);
    EXPECT_FALSE(find(kSimSpeaker)->connected);

    // kSimBuds only becomes known while scanning, so going out of range yields "did not respond"
    // rather than "not known".
    ASSERT_TRUE(bluez::start_scan());
    edit([](Json& doc) { doc.at("bluetooth").at("devices")[4]["in_range"] = false; });
    EXPECT_EQ(bluez::pair(kSimBuds).error().text(), "Galaxy Buds2 did not respond to pairing");
}

TEST_F(BluezTest, PowerOffDisconnectsAndBlocksNewConnections) {
    // Powering off also drops the existing headphone connection, and later connects and scans are
    // refused with the same text.
    ASSERT_TRUE(bluez::set_powered(false));
    EXPECT_EQ(bluez::is_powered(), false);
    EXPECT_FALSE(find(kSimHeadphones)->connected);
    EXPECT_EQ(bluez::connect(kSimKeyboard).error().text(), "Bluetooth is turned off");
    EXPECT_EQ(bluez::start_scan().error().text(), "Bluetooth is turned off");
}

TEST_F(BluezTest, RenameTrustAndForgetPersist) {
    ASSERT_TRUE(bluez::set_alias(kSimKeyboard, "Desk keyboard"));
    ASSERT_TRUE(bluez::set_trusted(kSimPhone, true));
    // The alias is written into the name member of devices[1], which is the keyboard.
    EXPECT_EQ(document().at("bluetooth").at("devices")[1].at("name"), "Desk keyboard");
    EXPECT_TRUE(find(kSimPhone)->trusted);
    // An empty alias clears it, and the listed name falls back to the device's own name.
    ASSERT_TRUE(bluez::set_alias(kSimKeyboard, ""));
    EXPECT_EQ(find(kSimKeyboard)->name, "MX Keys");
    // 249 bytes is one over the 248-byte limit.
    EXPECT_EQ(bluez::set_alias(kSimKeyboard, std::string(249, 'k')).error().text(),
              "a Bluetooth name is at most 248 bytes");

    // Forgetting an unpaired device that is out of range removes it from the list altogether.
    ASSERT_TRUE(bluez::forget(kSimPhone));
    EXPECT_FALSE(find(kSimPhone));  // out of range and unpaired: gone from the list
    ASSERT_TRUE(bluez::forget(kSimHeadphones));
    EXPECT_FALSE(find(kSimHeadphones));  // not discovering, so it does not stay listed
}

}  // namespace

namespace {

// A member of the wrong type makes both reads and writes fail with one generic text. The file is
// left untouched, and the detail goes to the log only once while the same fault repeats.
TEST_F(BluezTest, AMemberOfTheWrongKindIsNamedAndNothingIsSaved) {
    edit([](Json& doc) { doc.at("bluetooth").at("devices")[2]["paired"] = "yes"; });
    const Json before = document();
    const std::string text = "the bluetooth settings in the device state are damaged";
    mirn::log::CaptureForTesting log;
    EXPECT_EQ(bluez::devices().error().text(), text);
    EXPECT_EQ(bluez::set_powered(false).error().text(), text);
    EXPECT_EQ(document(), before);
    // The member and the record kit's reason are for the log, once while they repeat.
    EXPECT_EQ(log.events().size(), 1U);
    EXPECT_TRUE(log.mentions(
        "device state member bluetooth.devices[2].paired is not valid: invalid type: string "
        "\"yes\", expected a boolean"));

    // Repairing one member while removing another is a new fault, so it is logged again with its
    // own reason.
    edit([](Json& doc) {
        doc.at("bluetooth").at("devices")[2]["paired"] = true;
        doc.at("bluetooth").erase("powered");
    });
    EXPECT_EQ(bluez::is_powered().error().text(), text);
    EXPECT_TRUE(
        log.mentions("device state member bluetooth is not valid: missing field `powered`"));
}

// An unknown member must survive a write, and only the members an operation changed may differ
// afterwards.
TEST_F(BluezTest, AChangeRewritesOnlyTheMembersThatChanged) {
    edit([](Json& doc) { doc.at("bluetooth")["vendor_note"] = {{"kept", true}}; });
    Json expected = document();
    ASSERT_TRUE(bluez::disconnect(kSimHeadphones));
    ASSERT_TRUE(bluez::set_alias(kSimKeyboard, "Desk keys"));
    Json& devices = expected.at("bluetooth").at("devices");
    devices[0]["connected"] = false;
    devices[1]["name"] = "Desk keys";
    // Setting an alias also records remote_name, the name it replaced, which is what lets an empty
    // alias restore it.
    devices[1]["remote_name"] = "MX Keys";
    EXPECT_EQ(document().dump(2), expected.dump(2));
}

}  // namespace
