/*
 * Tests the modem actions against the simulated device document that the DeviceTest fixture
 * provides. They cover listing the one SIM, counting wrong PINs down until the SIM is blocked, and
 * unlocking it. An unlock must leave the PIN nowhere in that document, neither as a value nor as a
 * key.
 */
#include "os_actions/modem/modem.hpp"

#include "../device_fixture.hpp"
#include "sim_device/secret_digest.hpp"

namespace {

using mirn::secret::SecretString;
using os_actions_test::Json;
namespace modem = mirn::os_actions::modem;

using ModemTest = os_actions_test::DeviceTest;

// The only modem the fixture's document holds. Unlock calls name it by this bus path, and the
// listing reports the same path for its SIM.
constexpr const char* kModemPath = "/org/freedesktop/ModemManager1/Modem/0";

// The document starts with one SIM, and it is locked.
TEST_F(ModemTest, SimsAreListedWithTheirModem) {
    auto sims = modem::list_mobile_sims();
    ASSERT_TRUE(sims);
    ASSERT_EQ(sims->size(), 1U);
    EXPECT_EQ((*sims)[0].modem, kModemPath);
    EXPECT_EQ((*sims)[0].identifier, "89314404000123456789");
    EXPECT_TRUE((*sims)[0].locked);
}

TEST_F(ModemTest, WrongPinsCountDownUntilTheSimIsBlocked) {
    // Stores a digest of 4711 as the SIM's PIN. The cases below then have a known right PIN, while
    // the document holds only its digest.
    edit([](Json& doc) {
        doc.at("modem").at("modems")[0].at("sims")[0]["pin_digest"] =
            mirn::sim_device::secret_digest(SecretString("4711"));
    });
    struct Case {
        const char* pin;
        std::string error;
    };
    // Order matters here. The two malformed PINs are refused by their shape. The first wrong PIN
    // still leaves 2 attempts, and the next two take the count to 1 and then to blocked, so the
    // right PIN 4711 is refused at the end.
    const Case cases[] = {
        {"12", "a SIM PIN has 4 to 8 digits"},
        {"12a4", "a SIM PIN has 4 to 8 digits"},
        {"1234", "incorrect PIN; 2 attempts left"},
        {"1235", "incorrect PIN; 1 attempt left"},
        {"1236", "incorrect PIN; the SIM is now blocked"},
        {"4711", "the SIM is blocked; its PUK from the carrier is needed"},
    };
    for (const Case& c : cases) {
        auto unlocked = modem::unlock_mobile_sim_on(kModemPath, SecretString(c.pin));
        // Every case must fail; the PIN is streamed so that a failure names the case.
        ASSERT_FALSE(unlocked) << c.pin;
        EXPECT_EQ(unlocked.error().text(), c.error) << c.pin;
    }
    // A blocked SIM shows as zero retries left in the listing.
    EXPECT_EQ(modem::list_mobile_sims()->front().unlock_retries, 0U);
}

// Whether the value appears anywhere in the document as a text or a number of its own (a digest
// or a random id may contain its digits by chance; that is not the PIN being stored).
bool holds_value(const Json& json, std::string_view text) {
    if (json.is_string()) return json.get<std::string>() == text;
    // A number is compared by its JSON text, so a stored number 4711 matches the text "4711" just
    // as a string would.
    if (json.is_number()) return json.dump() == text;
    if (!json.is_structured()) return false;
    // Keys are checked as well as values. For an array, items() yields index keys such as "0",
    // which can only match a numeric text.
    for (const auto& [key, item] : json.items()) {
        if (key == text || holds_value(item, text)) return true;
    }
    return false;
}

TEST_F(ModemTest, TheRightPinUnlocksAndIsNotStored) {
    // A modem path the document does not hold is reported as no longer available.
    EXPECT_EQ(
        modem::unlock_mobile_sim_on("/org/freedesktop/ModemManager1/Modem/7", SecretString("4711"))
            .error()
            .text(),
        "modem /org/freedesktop/ModemManager1/Modem/7 is no longer available");
    ASSERT_TRUE(modem::unlock_mobile_sim_on(kModemPath, SecretString("4711")));
    EXPECT_FALSE(modem::list_mobile_sims()->front().locked);
    // After a successful unlock, the PIN must appear nowhere in the document, as a value or as a
    // key.
    EXPECT_FALSE(holds_value(document(), "4711"));
    // A second unlock is refused, not reported as success.
    EXPECT_EQ(modem::unlock_mobile_sim_on(kModemPath, SecretString("4711")).error().text(),
              "the SIM is already unlocked");
}

}  // namespace
