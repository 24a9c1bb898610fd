// Airplane mode on the machine is the kernel's radio kill switches, read and changed on a kernel
// of the test's own (never the machine's).
#include "os_actions/network/rfkill.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/fake_rfkill.hpp"

namespace {

namespace rfkill = mirn::os_actions::network::rfkill;
using mirn::testing::FakeRfkill;

// Airplane mode holds only when every listed radio is soft-blocked. A single radio still on, such
// as Bluetooth in the fourth case, makes it false, and a machine with no radios at all reads false
// rather than true.
TEST(Rfkill, AirplaneModeIsEveryRadioBlockedBySoftware) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, bool>> radios;
        bool airplane;
    };
    const std::vector<Case> cases = {
        {"no radio at all", {}, false},
        {"Wi-Fi off on a machine without a modem", {{"wlan", true}, {"bluetooth", false}}, false},
        {"Bluetooth alone off", {{"wlan", false}, {"bluetooth", true}}, false},
        {"Wi-Fi and mobile broadband off, Bluetooth on",
         {{"wlan", true}, {"wwan", true}, {"bluetooth", false}},
         false},
        {"every radio off", {{"wlan", true}, {"wwan", true}, {"bluetooth", true}}, true},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh fake kernel from its (type, soft-blocked) pairs, so no block
        // carries over from one case to the next.
        FakeRfkill kernel(c.radios);
        auto airplane = rfkill::airplane_mode(kernel.class_folder());
        // The assertion stops at the first read that fails and prints the case name with the
        // error's message.
        ASSERT_TRUE(airplane) << c.name << ": " << airplane.error().message;
        EXPECT_EQ(*airplane, c.airplane) << c.name;
    }
    // A kernel that lists no radios has no folder for them.
    FakeRfkill kernel({});
    // A folder that does not exist reads as a value of false, not as an error, unlike a missing
    // block file in the next test.
    EXPECT_EQ(rfkill::airplane_mode(kernel.class_folder() / "missing"), false);
}

// A block file that holds garbage, is empty or has been removed makes the whole read fail. The
// message must contain that file's path.
TEST(Rfkill, AStateThatCannotBeReadIsAnErrorNotOff) {
    struct Case {
        std::string name;
        std::optional<std::string> soft;  // none: the file is removed
    };
    for (const Case& c : {Case{"a block file holding neither 0 nor 1", "maybe\n"},
                          Case{"an empty block file", ""}, Case{"no block file", std::nullopt}}) {
        FakeRfkill kernel({{"wlan", false}, {"bluetooth", true}});
        // The test takes index 0 of set_soft and the folder rfkill0 to be the same radio, the
        // first one listed (wlan).
        const std::filesystem::path soft = kernel.class_folder() / "rfkill0" / "soft";
        if (c.soft) {
            kernel.set_soft(0, *c.soft);
        } else {
            std::filesystem::remove(soft);
        }
        auto airplane = rfkill::airplane_mode(kernel.class_folder());
        ASSERT_FALSE(airplane) << c.name;
        EXPECT_NE(airplane.error().message.find(soft.string()), std::string::npos)
            << c.name << ": " << airplane.error().message;
    }
    // A radio that is on tells the state whatever another one holds, in any listing order.
    FakeRfkill kernel({{"wlan", true}, {"bluetooth", false}, {"wwan", true}});
    // Bluetooth, at index 1, is on, so the answer is false however the other two read. The loop
    // never restores radio 0, so on the second pass radios 0 and 2 are both unreadable.
    for (const std::size_t unreadable : {0U, 2U}) {
        kernel.set_soft(unreadable, "maybe\n");
        EXPECT_EQ(rfkill::airplane_mode(kernel.class_folder()), false) << unreadable;
    }
}

// Turning airplane mode on must be a single change-all event for every radio type with soft set to
// 1, not one write per radio. That is how Bluetooth gets covered too.
TEST(Rfkill, SwitchingBlocksAndUnblocksEveryRadioBluetoothIncluded) {
    FakeRfkill kernel({{"wlan", false}, {"wwan", false}, {"bluetooth", false}});
    ASSERT_TRUE(rfkill::set_airplane_mode(true, kernel.device()));
    const std::vector<rfkill_event> sent = kernel.requests();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].op, RFKILL_OP_CHANGE_ALL);
    EXPECT_EQ(sent[0].type, RFKILL_TYPE_ALL);
    EXPECT_EQ(sent[0].soft, 1);
    // The blocks are read back only after apply(), the step the test uses to carry the sent events
    // into the fake's radio state.
    kernel.apply();
    for (const char* radio : {"wlan", "wwan", "bluetooth"}) {
        EXPECT_TRUE(kernel.soft_blocked(radio)) << radio;
    }
    EXPECT_EQ(rfkill::airplane_mode(kernel.class_folder()), true);

    // Switching off is checked only through the resulting blocks and the airplane reading, not
    // through the event's fields.
    ASSERT_TRUE(rfkill::set_airplane_mode(false, kernel.device()));
    kernel.apply();
    for (const char* radio : {"wlan", "wwan", "bluetooth"}) {
        EXPECT_FALSE(kernel.soft_blocked(radio)) << radio;
    }
    EXPECT_EQ(rfkill::airplane_mode(kernel.class_folder()), false);
}

TEST(Rfkill, AKernelWithoutTheDeviceRefusesTheChangeSayingWhy) {
    FakeRfkill kernel({{"wlan", false}});
    // A device path that does not exist must give an Unavailable error whose message is a fixed
    // sentence.
    auto refused = rfkill::set_airplane_mode(true, kernel.class_folder() / "no-device");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, mirn::os_actions::ErrorKind::Unavailable);
    // In words, not the device's path and errno's text.
    EXPECT_EQ(refused.error().message,
              "the radios could not be switched: this system offers no radio switch (the kernel's "
              "rfkill device is missing)");
}

}  // namespace
