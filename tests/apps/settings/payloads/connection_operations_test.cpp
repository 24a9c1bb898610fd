/*
 * Checks the account, network, Bluetooth and storage operation payloads with the shared helpers:
 * one canonical payload per variant in declaration order, looser spellings that must read as the
 * canonical value, and refusals with exact messages. A final test checks that the byte reader
 * validates UTF-8 sequences past their first byte.
 */
#include <gtest/gtest.h>

#include "payload_cases.hpp"
#include "payloads/payload.hpp"

namespace settings::actions {
namespace {

using testing::ErrorCase;
using testing::FormCase;

// An empty string is a valid id and is written back as "".
TEST(ConnectionOperations, EveryVariantRoundTrips) {
    testing::expect_round_trip<AccountOperation>({
        R"({"Add":{"kind":"caldav"}})",
        R"({"Open":{"id":"acc-1"}})",
        R"({"Edit":{"id":"acc-1"}})",
        R"({"Reauthenticate":{"id":"acc-2"}})",
        R"("SubmitForm")",
        R"("CancelForm")",
        R"("SubmitReauthentication")",
        R"("CancelReauthentication")",
        R"({"Test":{"id":"acc-3"}})",
        R"({"Remove":{"id":""}})",
    });
    testing::expect_round_trip<NetworkOperation>({
        R"("Refresh")",
        R"({"SetWifiEnabled":{"enabled":false}})",
        R"({"SetWiredEnabled":{"enabled":true}})",
        R"({"SetAirplaneMode":{"enabled":true}})",
        R"({"SetHotspot":{"enabled":false}})",
        R"({"SetMobileBroadband":{"enabled":true}})",
        R"("RunDiagnostics")",
    });
    // Paths are kept as plain strings, so both a full object path and a short name round trip.
    testing::expect_round_trip<BluetoothOperation>({
        R"({"SetPowered":{"enabled":true}})",
        R"("StartScan")",
        R"("Refresh")",
        R"({"Pair":{"path":"/org/bluez/hci0/dev_00_11_22_33_44_55"}})",
        R"({"Connect":{"path":"/org/bluez/hci0/dev_00_11_22_33_44_55"}})",
        R"({"Disconnect":{"path":"dev"}})",
        R"({"Forget":{"path":"dev"}})",
    });
    testing::expect_round_trip<StorageOperation>({
        R"("CleanupCaches")",
        R"("FreeSyncedFiles")",
        R"("OpenDisks")",
        R"("OpenBackups")",
    });
}

TEST(ConnectionOperations, AlternativeFormsReadAsTheSameValue) {
    const FormCase bluetooth[] = {
        {"unit as object", R"({"StartScan":null})", R"("StartScan")"},
        {"array body", R"({"Pair":["dev"]})", R"({"Pair":{"path":"dev"}})"},
    };
    testing::expect_forms<BluetoothOperation>(bluetooth);
    // Whitespace around tokens, including before the payload and after it, is skipped and leaves
    // no trace in the written text.
    const FormCase storage[] = {
        {"unit as object", R"( {"OpenBackups" : null} )", R"("OpenBackups")"},
    };
    testing::expect_forms<StorageOperation>(storage);
    // An unknown member is skipped whatever its nesting depth, and only id is kept.
    const FormCase account[] = {
        {"unknown member", R"({"Open":{"note":{"deep":[{"x":[1,2,{"y":"z"}]}]},"id":""}})",
         R"({"Open":{"id":""}})"},
    };
    testing::expect_forms<AccountOperation>(account);
}

TEST(ConnectionOperations, RefusalsCarryTheirMessages) {
    const ErrorCase account[] = {
        {"record variant as bare string", R"("Remove")",
         "invalid type: unit variant, expected struct variant at line 1 column 8"},
        {"unit with a map", R"({"SubmitForm":{}})",
         "invalid type: map, expected unit at line 1 column 15"},
        {"missing id", R"({"Test":{"kind":"mail"}})", "missing field `id` at line 1 column 23"},
    };
    testing::expect_errors<AccountOperation>(account);

    const ErrorCase bluetooth[] = {
        {"unit with a map", R"({"StartScan":{}})",
         "invalid type: map, expected unit at line 1 column 14"},
        {"number for path", R"({"Pair":{"path":5}})",
         "invalid type: integer `5`, expected a string at line 1 column 17"},
    };
    testing::expect_errors<BluetoothOperation>(bluetooth);

    // Variant names match only with their exact case, and the message lists every variant in
    // declaration order.
    const ErrorCase storage[] = {
        {"case counts", R"("cleanupcaches")",
         "unknown variant `cleanupcaches`, expected one of `CleanupCaches`, `FreeSyncedFiles`, "
         "`OpenDisks`, `OpenBackups` at line 1 column 15"},
    };
    testing::expect_errors<StorageOperation>(storage);

    const ErrorCase network[] = {
        {"record variant as bare string", R"("SetWifiEnabled")",
         "invalid type: unit variant, expected struct variant at line 1 column 16"},
    };
    testing::expect_errors<NetworkOperation>(network);
}

// The two payloads differ only in the second byte of a three-byte sequence, so the reader checks
// continuation bytes and not just the lead byte. Column 16 is the first byte after the opening
// quote of the id.
TEST(ConnectionOperations, ByteInputMustBeUtf8) {
    const auto refused = parse_operation<AccountOperation>("{\"Open\":{\"id\":\"\xE0\x80\x80\"}}");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "invalid UTF-8 at line 1 column 16");
    const auto accepted = parse_operation<AccountOperation>("{\"Open\":{\"id\":\"\xE0\xA0\x80\"}}");
    ASSERT_TRUE(accepted.has_value()) << accepted.error().message;
}

}  // namespace
}  // namespace settings::actions
