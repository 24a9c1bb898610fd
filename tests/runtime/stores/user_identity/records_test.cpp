/*
 * Checks how the user identity records are read from and written to JSON: RevocationEntry,
 * DeviceCert, and the StoredFleet file handled by read_fleet and write_fleet. The helpers build
 * record text from fragments. numbers makes a JSON array of one repeated integer, used for 32-byte
 * keys and 64-byte signatures. revocation_with and cert_members splice the varying members into
 * otherwise fixed record text. Each case gives a form that is accepted or refused, and for some
 * refusals a part of the expected error message.
 */
#include "user_identity/records.hpp"

#include <gtest/gtest.h>

#include <string>

#include "json/json.hpp"

namespace mirn::user_identity {
namespace {

// Builds "[v,v,...]" with count entries, so count 0 gives "[]". A value outside 0..255 makes an
// array that is not a byte list.
std::string numbers(std::size_t count, int value = 1) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) out += (i == 0 ? "" : ",") + std::to_string(value);
    return out + "]";
}

// Each argument is inserted as raw JSON text. Strings must therefore bring their own quotes, and a
// wrong type is tested by passing a bare or quoted value.
std::string revocation_with(const std::string& key, const std::string& at,
                            const std::string& reason, const std::string& signature) {
    return R"({"user_public_key":)" + key + R"(,"revoked_device_public_key":)" + numbers(32) +
           R"(,"revoked_at_ns":)" + at + R"(,"reason":)" + reason + R"(,"signature":)" + signature +
           "}";
}

// Thirty-two ones stand for a key and sixty-four ones for a signature. Only the length and the
// byte range matter to the reader.
const std::string kKey = numbers(32);
const std::string kSignature = numbers(64);

// Gives the member text without braces, so callers can append extra members before closing the
// object. issued_at_ns is 5, and expires_at_ns is absent unless added.
std::string cert_members(const std::string& extra) {
    return R"("user_public_key":)" + kKey + R"(,"device_public_key":)" + kKey +
           R"(,"device_label":"Laptop","capabilities":{"can_own_workspaces":true,)"
           R"("can_admit_devices":false,"can_act_as_host":true,"can_read_all_workspaces":false},)"
           R"("issued_at_ns":5,"signature":)" +
           kSignature + extra;
}

// A signature is accepted as a 64-entry integer array or as a string of exactly 64 UTF-8 bytes. A
// key must be 32 integers, each in 0..255. The reason is a variant name in exact case, given as a
// string or as an object keyed by that name. The time must be a non-negative integer, up to the
// largest 64-bit unsigned value.
TEST(RevocationRecord, ReadsAndRefusesAsTheFleetFileRequires) {
    struct Case {
        std::string name;
        std::string json;
        bool ok;
        std::string message_part;
    };
    const std::string ascii64(64, 'a');
    const std::string utf8_62 = std::string(62, 'a') + "\\u00e9";  // é is two bytes: 64 in all
    const std::vector<Case> cases = {
        {"signature as integers", revocation_with(kKey, "1", "\"Lost\"", kSignature), true, ""},
        {"signature as 64 ascii", revocation_with(kKey, "1", "\"Lost\"", "\"" + ascii64 + "\""),
         true, ""},
        {"signature counts utf-8 bytes",
         revocation_with(kKey, "1", "\"Lost\"", "\"" + utf8_62 + "\""), true, ""},
        {"signature string of 63",
         revocation_with(kKey, "1", "\"Lost\"", "\"" + std::string(63, 'a') + "\""), false,
         "expected 64-byte signature, got 63"},
        {"signature array of 63", revocation_with(kKey, "1", "\"Lost\"", numbers(63)), false,
         "expected 64-byte signature, got 63"},
        {"key of 31", revocation_with(numbers(31), "1", "\"Lost\"", kSignature), false, ""},
        {"key of 33", revocation_with(numbers(33), "1", "\"Lost\"", kSignature), false, ""},
        {"key byte 256", revocation_with(numbers(32, 256), "1", "\"Lost\"", kSignature), false, ""},
        {"key byte -1", revocation_with(numbers(32, -1), "1", "\"Lost\"", kSignature), false, ""},
        {"reason as object", revocation_with(kKey, "1", R"({"Compromised":null})", kSignature),
         true, ""},
        {"reason in lower case", revocation_with(kKey, "1", "\"compromised\"", kSignature), false,
         "unknown variant"},
        {"time as fraction", revocation_with(kKey, "1.5", "\"Lost\"", kSignature), false, ""},
        {"time negative", revocation_with(kKey, "-1", "\"Lost\"", kSignature), false, ""},
        {"time as string", revocation_with(kKey, "\"1\"", "\"Lost\"", kSignature), false, ""},
        {"largest time", revocation_with(kKey, "18446744073709551615", "\"Lost\"", kSignature),
         true, ""},
    };
    for (const Case& c : cases) {
        auto entry = mirn::json::read<RevocationEntry>(c.json);
        EXPECT_EQ(entry.has_value(), c.ok) << c.name;
        // Only refusals that carry a message_part have their message checked, and it is searched
        // for as a substring.
        if (!c.ok && entry.has_value() == false && !c.message_part.empty()) {
            EXPECT_NE(entry.error().message.find(c.message_part), std::string::npos)
                << c.name << ": " << entry.error().message;
        }
    }
    auto compromised = mirn::json::read<RevocationEntry>(cases[9].json);  // {"Compromised": null}
    ASSERT_TRUE(compromised);
    EXPECT_EQ(compromised->reason, RevocationReason::compromised);
    // cases.back() is the largest-time case. 18446744073709551615 is the largest 64-bit unsigned
    // value, and it must read back exactly.
    auto largest = mirn::json::read<RevocationEntry>(cases.back().json);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->revoked_at_ns, 18446744073709551615ULL);
}

// expires_at_ns may be left out or given as null in the object form, and it reads as empty either
// way. Writing always emits it, as null when empty. An unknown member makes the whole certificate
// refused.
TEST(DeviceCertRecord, ExpiryIsOptionalInObjectsOnlyAndAlwaysWritten) {
    auto without = mirn::json::read<DeviceCert>("{" + cert_members("") + "}");
    ASSERT_TRUE(without) << without.error().message;
    EXPECT_FALSE(without->expires_at_ns);
    EXPECT_TRUE(without->capabilities.can_act_as_host);
    auto with_null =
        mirn::json::read<DeviceCert>("{" + cert_members(R"(,"expires_at_ns":null)") + "}");
    ASSERT_TRUE(with_null);
    EXPECT_FALSE(with_null->expires_at_ns);
    EXPECT_NE(mirn::json::write(*without).find(R"("expires_at_ns":null)"), std::string::npos);

    EXPECT_FALSE(mirn::json::read<DeviceCert>("{" + cert_members(R"(,"extra":1)") + "}"));
    const std::string caps =
        R"({"can_own_workspaces":true,"can_admit_devices":false,"can_act_as_host":true,)"
        R"("can_read_all_workspaces":false})";
    // Holds the first six array entries, with null for expires_at_ns and no closing bracket. The
    // signature is the seventh entry, and the array form reads to the same certificate as the
    // object form.
    const std::string six = "[" + kKey + "," + kKey + R"(,"Laptop",)" + caps + ",5,null";
    EXPECT_FALSE(mirn::json::read<DeviceCert>(six + "]")) << "array form needs all seven";
    auto seven = mirn::json::read<DeviceCert>(six + "," + kSignature + "]");
    ASSERT_TRUE(seven);
    EXPECT_EQ(*seven, *without);
}

// read_fleet needs all four members and refuses trailing text. It accepts any schema_version
// number and leaves refusing later versions to the loader.
TEST(StoredFleetRecord, RequiresEveryMemberAndWritesTheFileForm) {
    EXPECT_FALSE(read_fleet(R"({"schema_version":1,"identity_id":"a","certificates":[]})"));
    auto second =
        read_fleet(R"({"schema_version":2,"identity_id":"a","certificates":[],"revocations":[]})");
    ASSERT_TRUE(second) << "a later version parses; the loader refuses it";
    EXPECT_EQ(second->schema_version, 2U);
    EXPECT_FALSE(read_fleet(
        R"({"schema_version":1,"identity_id":"a","certificates":[],"revocations":[]} x)"));
    // Two hundred unclosed brackets, which read_fleet must refuse rather than accept.
    std::string deep(200, '[');
    EXPECT_FALSE(read_fleet(deep));

    auto cert = mirn::json::read<DeviceCert>("{" + cert_members("") + "}");
    ASSERT_TRUE(cert);
    StoredFleet fleet{1, "me", {*cert}, {}};
    auto text = write_fleet(fleet);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(text->back(), '}');
    // The first 24 characters are the opening brace, a newline, a two-space indent and the
    // schema_version member with its comma.
    EXPECT_EQ(text->substr(0, 24), "{\n  \"schema_version\": 1,");
    // Every key byte stands on a line of its own.
    EXPECT_NE(text->find("\"user_public_key\": [\n        1,\n        1,"), std::string::npos)
        << *text;
    // A certificate without expiry is written with an explicit null.
    EXPECT_NE(text->find("\"expires_at_ns\": null"), std::string::npos);
    // Reading the written text gives back an equal fleet.
    auto back = read_fleet(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, fleet);
}

// Only the exact-case names map to their own reasons. Any other text, including lower case and the
// empty string, gives retired.
TEST(RevocationReasonChoice, MapsThePersonsChoice) {
    EXPECT_EQ(reason_from_choice("Lost"), RevocationReason::lost);
    EXPECT_EQ(reason_from_choice("Stolen"), RevocationReason::stolen);
    EXPECT_EQ(reason_from_choice("Compromised"), RevocationReason::compromised);
    EXPECT_EQ(reason_from_choice("Retired"), RevocationReason::retired);
    EXPECT_EQ(reason_from_choice("lost"), RevocationReason::retired);
    EXPECT_EQ(reason_from_choice(""), RevocationReason::retired);
}

}  // namespace
}  // namespace mirn::user_identity
