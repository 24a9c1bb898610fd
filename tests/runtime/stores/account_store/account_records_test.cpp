/*
 * Table tests for the JSON form of account records, run through check_record_cases. Each
 * RecordCase gives a name, the input text, whether reading must succeed, and the text expected
 * when written back or, on failure, expected error text. The tables cover the object form, the
 * positional array form, defaults for absent keys, dropped unknown keys, and refusal of duplicate
 * keys, wrong types and out-of-range numbers. Sync health values are also checked for their
 * numeric order and written names.
 */
#include <gtest/gtest.h>

#include "account_store/account.hpp"
#include "account_store/account_store.hpp"
#include "account_store/sync_status.hpp"
#include "record_cases.hpp"

namespace mirn::account_store {
namespace {

using testing::RecordCase;

TEST(AccountJson, ReadsAndWritesEveryForm) {
    // Written back unchanged, so written keys come in the order id, type_id, display_name, config,
    // enabled, tint, owner.
    const std::string full =
        R"({"id":"a1","type_id":"email","display_name":"Work","config":{"b":[1,-2,2.5,null]},)"
        R"("enabled":false,"tint":255,"owner":"ada"})";
    // Absent keys are written as an empty name, null config, enabled true and tint 0, while an
    // absent owner is left out entirely.
    const std::string minimal_written =
        R"({"id":"a1","type_id":"email","display_name":"","config":null,"enabled":true,"tint":0})";
    // In the array form values are positional in the written key order; two items are enough, the
    // rest take defaults, but one item fails with invalid length 1.
    const RecordCase cases[] = {
        {"every key", full, true, full},
        {"only id and type id", R"({"type_id":"email","id":"a1"})", true, minimal_written},
        {"owner null is no owner", R"({"id":"a1","type_id":"email","owner":null})", true,
         minimal_written},
        {"unknown keys ignored", R"({"id":"a1","x":{"deep":[1]},"type_id":"email"})", true,
         minimal_written},
        {"array form", R"(["a1","email","Work",{"k":1},false,3,"ada"])", true,
         R"({"id":"a1","type_id":"email","display_name":"Work","config":{"k":1},)"
         R"("enabled":false,"tint":3,"owner":"ada"})"},
        {"short array form", R"(["a1","email"])", true, minimal_written},
        {"array form without type id", R"(["a1"])", false, "invalid length 1"},
        {"missing id", R"({"type_id":"email"})", false, "missing field `id`"},
        {"missing type id", R"({"id":"a1"})", false, "missing field `type_id`"},
        {"duplicate key", R"({"id":"a1","type_id":"email","id":"a2"})", false,
         "duplicate field `id`"},
        {"duplicate key in config", R"({"id":"a","type_id":"e","config":{"k":1,"k":2}})", false,
         "duplicate field `k`"},
        {"wrong type", R"({"id":"a1","type_id":"email","enabled":"yes"})", false,
         "invalid type: string \"yes\", expected a boolean"},
        {"id not a text", R"({"id":7,"type_id":"email"})", false, "invalid type: integer `7`"},
        {"tint above a byte", R"({"id":"a1","type_id":"email","tint":256})", false,
         "invalid value: integer `256`, expected u8"},
        {"negative tint", R"({"id":"a1","type_id":"email","tint":-1})", false,
         "invalid value: integer `-1`, expected u8"},
    };
    testing::check_record_cases<Account>(cases);
}

TEST(AccountStoreJson, ReadsAndWritesEveryForm) {
    const RecordCase cases[] = {
        {"empty object", "{}", true, R"({"accounts":[],"active":{}})"},
        {"active written in type id order",
         R"({"active":{"webdav":"w","caldav":"c","email":"m"},"accounts":[]})", true,
         R"({"accounts":[],"active":{"caldav":"c","email":"m","webdav":"w"}})"},
        {"accounts keep store order",
         R"({"accounts":[{"id":"b","type_id":"t"},{"id":"a","type_id":"t","owner":"o"}]})", true,
         R"({"accounts":[{"id":"b","type_id":"t","display_name":"","config":null,"enabled":true,)"
         R"("tint":0},{"id":"a","type_id":"t","display_name":"","config":null,"enabled":true,)"
         R"("tint":0,"owner":"o"}],"active":{}})"},
        {"array form", R"([[],{"email":"m"}])", true, R"({"accounts":[],"active":{"email":"m"}})"},
        {"duplicate key", R"({"accounts":[],"accounts":[]})", false, "duplicate field `accounts`"},
        {"duplicate active type", R"({"active":{"email":"a","email":"b"}})", false,
         "duplicate field `email`"},
        {"wrong type", R"({"accounts":{}})", false, "invalid type: map, expected a sequence"},
        {"bad account inside", R"({"accounts":[{"id":"a","type_id":"t","tint":300}]})", false,
         "expected u8"},
    };
    testing::check_record_cases<AccountStore>(cases);
}

TEST(AccountSyncStatusJson, ReadsAndWritesEveryForm) {
    using status::AccountSyncStatus;
    const RecordCase cases[] = {
        {"never attempted", R"({"health":"never"})", true,
         R"({"health":"never","last_attempt_unix":null,"last_success_unix":null,"message":null})"},
        {"every key",
         R"({"health":"needs_authentication","last_attempt_unix":-5,"last_success_unix":)"
         R"(9223372036854775807,"message":"sign in","extra":1})",
         true,
         R"({"health":"needs_authentication","last_attempt_unix":-5,"last_success_unix":)"
         R"(9223372036854775807,"message":"sign in"})"},
        {"array form", R"(["offline",1,2,"m"])", true,
         R"({"health":"offline","last_attempt_unix":1,"last_success_unix":2,"message":"m"})"},
        {"missing health", R"({"message":"m"})", false, "missing field `health`"},
        {"health in other letter case", R"({"health":"Needs_Authentication"})", false,
         "unknown variant `Needs_Authentication`"},
        {"unknown health", R"({"health":"broken"})", false, "unknown variant `broken`"},
        {"duplicate key", R"({"health":"never","health":"error"})", false,
         "duplicate field `health`"},
        {"wrong type", R"({"health":"never","message":5})", false, "invalid type: integer `5`"},
        {"time beyond 64 bits", R"({"health":"never","last_attempt_unix":9223372036854775808})",
         false, "expected i64"},
    };
    testing::check_record_cases<AccountSyncStatus>(cases);
}

TEST(AccountSyncHealth, ValuesKeepTheirOrder) {
    using status::AccountSyncHealth;
    const std::pair<AccountSyncHealth, const char*> values[] = {
        {AccountSyncHealth::never, "never"},
        {AccountSyncHealth::syncing, "syncing"},
        {AccountSyncHealth::healthy, "healthy"},
        {AccountSyncHealth::offline, "offline"},
        {AccountSyncHealth::needs_authentication, "needs_authentication"},
        {AccountSyncHealth::error, "error"},
    };
    for (std::size_t i = 0; i < std::size(values); ++i) {
        // Each value's number equals its place in this list, so reordering the enum fails here.
        EXPECT_EQ(static_cast<std::size_t>(values[i].first), i);
        EXPECT_EQ(mirn::json::write(values[i].first), std::string("\"") + values[i].second + "\"");
    }
}

TEST(AccountSyncStatusStoreJson, ReadsAndWritesEveryForm) {
    using status::AccountSyncStatusStore;
    // A health-only status as it is written back, with every optional field null.
    const std::string never =
        R"({"health":"never","last_attempt_unix":null,"last_success_unix":null,"message":null})";
    const RecordCase cases[] = {
        {"empty object", "{}", true, R"({"statuses":{}})"},
        {"short status array", R"({"statuses":{"b":{"health":"never"},"a":["never"]}})", false,
         "invalid length 1"},
        {"statuses sorted",
         R"({"statuses":{"b":{"health":"never"},"a":{"health":"never","x":[]}}})", true,
         R"({"statuses":{"a":)" + never + R"(,"b":)" + never + "}}"},
        {"array form", R"([{}])", true, R"({"statuses":{}})"},
        {"duplicate id", R"({"statuses":{"a":{"health":"never"},"a":{"health":"never"}}})", false,
         "duplicate field `a`"},
        {"wrong type", R"({"statuses":[]})", false, "invalid type: sequence, expected a map"},
    };
    testing::check_record_cases<AccountSyncStatusStore>(cases);
}

}  // namespace
}  // namespace mirn::account_store
