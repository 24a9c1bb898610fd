/*
 * Table-driven checks of how the account record types read and write JSON, each fed to
 * check_record_cases as RecordCase rows. A row holds a name, an input, whether reading succeeds,
 * and then either the JSON written back or the error text expected. Each type accepts an object
 * keyed by field name or a positional array in field order, and writes the object form with every
 * field filled in. Duplicate keys, missing required fields, wrong JSON types and integers outside
 * a field's width are refused.
 */
#include <gtest/gtest.h>

#include "accounts/account_config.hpp"
#include "accounts/legacy_records.hpp"
#include "accounts/mutation_journal.hpp"
#include "record_cases.hpp"

namespace settings::accounts {
namespace {

using ::mirn::account_store::testing::check_record_cases;
using ::mirn::account_store::testing::RecordCase;

// AccountConfig has no defaults: all nine fields must be present, so leaving out only smtp_tls
// fails even though the other eight are given.
TEST(AccountConfigJson, EveryKeyIsRequired) {
    // Both valid inputs are expected to be written back as this object, whose keys follow the same
    // order as the positional array.
    const std::string full =
        R"({"display_name":"Ada","email":"ada@example.org","imap_host":"imap.example.org",)"
        R"("imap_port":993,"imap_tls":true,"smtp_host":"smtp.example.org","smtp_port":465,)"
        R"("smtp_tls":true,"username":"ada"})";
    // A key given twice is refused rather than one value winning; 65536 is one past the largest
    // u16, 65535.
    const RecordCase cases[] = {
        {"every key", full, true, full},
        {"array form",
         R"(["Ada","ada@example.org","imap.example.org",993,true,"smtp.example.org",465,true,)"
         R"("ada"])",
         true, full},
        {"missing smtp_tls",
         R"({"display_name":"","email":"","imap_host":"","imap_port":1,"imap_tls":true,)"
         R"("smtp_host":"","smtp_port":1,"username":""})",
         false, "missing field `smtp_tls`"},
        {"duplicate key", R"({"email":"a","email":"b"})", false, "duplicate field `email`"},
        {"wrong type", R"({"imap_port":"993"})", false, "invalid type: string \"993\""},
        {"port beyond 16 bits",
         R"({"display_name":"","email":"","imap_host":"","imap_port":65536})", false,
         "invalid value: integer `65536`, expected u16"},
        {"short array form", R"(["Ada"])", false, "invalid length 1"},
    };
    check_record_cases<AccountConfig>(cases);
}

// DavAccount needs four strings; enabled defaults to true and tint to 0, and the array form
// carries them at positions five and six.
TEST(DavAccountJson, ReadsAndWritesEveryForm) {
    // Booleans are not taken from integers, so enabled:1 fails, and tint 256 is one past the
    // largest u8.
    const RecordCase cases[] = {
        {"defaults", R"({"id":"d","label":"Files","base_url":"https://x/","username":"u"})", true,
         R"({"id":"d","label":"Files","base_url":"https://x/","username":"u","enabled":true,)"
         R"("tint":0})"},
        {"array form", R"(["d","Files","https://x/","u",false,7])", true,
         R"({"id":"d","label":"Files","base_url":"https://x/","username":"u","enabled":false,)"
         R"("tint":7})"},
        {"missing label", R"({"id":"d","base_url":"b","username":"u"})", false,
         "missing field `label`"},
        {"duplicate key", R"({"id":"d","id":"e"})", false, "duplicate field `id`"},
        {"wrong type", R"({"id":"d","label":"l","base_url":"b","username":"u","enabled":1})", false,
         "invalid type: integer `1`, expected a boolean"},
        {"tint above a byte", R"({"id":"d","label":"l","base_url":"b","username":"u","tint":256})",
         false, "expected u8"},
    };
    check_record_cases<DavAccount>(cases);
}

TEST(NextcloudAccountJson, ReadsAndWritesEveryForm) {
    // The defaults as written: every switch true and tint 0. An array that stops after the four
    // required strings yields the same object.
    const std::string defaults_written =
        R"({"id":"n","label":"Cloud","server_url":"https://c","username":"u","use_files":true,)"
        R"("use_calendar":true,"use_mail":true,"enabled":true,"tint":0})";
    // The nine-element array fills fields in order, so false,true,false,true,9 becomes use_files
    // false, use_calendar true, use_mail false, enabled true, tint 9; a negative tint fails as
    // outside u8.
    const RecordCase cases[] = {
        {"defaults", R"({"id":"n","label":"Cloud","server_url":"https://c","username":"u"})", true,
         defaults_written},
        {"short array form", R"(["n","Cloud","https://c","u"])", true, defaults_written},
        {"array form", R"(["n","Cloud","https://c","u",false,true,false,true,9])", true,
         R"({"id":"n","label":"Cloud","server_url":"https://c","username":"u","use_files":false,)"
         R"("use_calendar":true,"use_mail":false,"enabled":true,"tint":9})"},
        {"missing server_url", R"({"id":"n","label":"l","username":"u"})", false,
         "missing field `server_url`"},
        {"duplicate key", R"({"use_mail":true,"use_mail":false})", false,
         "duplicate field `use_mail`"},
        {"wrong type", R"({"id":"n","label":"l","server_url":"s","username":"u","tint":"1"})",
         false, "invalid type: string \"1\""},
        {"negative tint", R"({"id":"n","label":"l","server_url":"s","username":"u","tint":-3})",
         false, "expected u8"},
    };
    check_record_cases<NextcloudAccount>(cases);
}

// Both legacy stores default version to 1 but require accounts; version is a u32, so -1 and
// 4294967296, one past its largest value, are refused, and accounts must be an array.
TEST(LegacyStoreJson, VersionDefaultsAndAccountsAreRequired) {
    const RecordCase dav_cases[] = {
        {"no version", R"({"accounts":[]})", true, R"({"version":1,"accounts":[]})"},
        {"array form", R"([4,[]])", true, R"({"version":4,"accounts":[]})"},
        {"no accounts", R"({"version":1})", false, "missing field `accounts`"},
        {"duplicate key", R"({"version":1,"version":2,"accounts":[]})", false,
         "duplicate field `version`"},
        {"negative version", R"({"version":-1,"accounts":[]})", false, "expected u32"},
        {"version beyond 32 bits", R"({"version":4294967296,"accounts":[]})", false,
         "expected u32"},
        {"wrong type", R"({"accounts":{}})", false, "expected a sequence"},
    };
    check_record_cases<DavStore>(dav_cases);
    // An error inside one account record fails the whole store and is reported with that record's
    // missing field.
    const RecordCase nextcloud_cases[] = {
        {"no version", R"({"accounts":[]})", true, R"({"version":1,"accounts":[]})"},
        {"no accounts", "{}", false, "missing field `accounts`"},
        {"bad record inside", R"({"accounts":[{"id":"n"}]})", false, "missing field `label`"},
    };
    check_record_cases<NextcloudStore>(nextcloud_cases);
}

// previous_store and previous_statuses are required, previous_vault_ciphertext is optional and
// written as null when absent, and empty store and statuses objects come back with their own
// defaults filled in.
TEST(AccountMutationJournalJson, ReadsAndWritesEveryForm) {
    // Vault bytes are read only as an array of integers from 0 to 255: 256 fails, and a string
    // value fails as not a sequence.
    const RecordCase cases[] = {
        {"no vault key means no vault file", R"({"previous_store":{},"previous_statuses":{}})",
         true,
         R"({"previous_store":{"accounts":[],"active":{}},"previous_statuses":{"statuses":{}},)"
         R"("previous_vault_ciphertext":null})"},
        {"vault bytes",
         R"({"previous_store":{},"previous_statuses":{},)"
         R"("previous_vault_ciphertext":[0,77,255]})",
         true,
         R"({"previous_store":{"accounts":[],"active":{}},"previous_statuses":{"statuses":{}},)"
         R"("previous_vault_ciphertext":[0,77,255]})"},
        {"array form", R"([{},{},[1]])", true,
         R"({"previous_store":{"accounts":[],"active":{}},"previous_statuses":{"statuses":{}},)"
         R"("previous_vault_ciphertext":[1]})"},
        {"missing store", R"({"previous_statuses":{}})", false, "missing field `previous_store`"},
        {"missing statuses", R"({"previous_store":{}})", false,
         "missing field `previous_statuses`"},
        {"duplicate key", R"({"previous_store":{},"previous_store":{},"previous_statuses":{}})",
         false, "duplicate field `previous_store`"},
        {"byte above 255",
         R"({"previous_store":{},"previous_statuses":{},"previous_vault_ciphertext":[256]})", false,
         "invalid value: integer `256`, expected u8"},
        {"wrong type",
         R"({"previous_store":{},"previous_statuses":{},"previous_vault_ciphertext":"AAE="})",
         false, "expected a sequence"},
    };
    check_record_cases<AccountMutationJournal>(cases);
}

}  // namespace
}  // namespace settings::accounts
