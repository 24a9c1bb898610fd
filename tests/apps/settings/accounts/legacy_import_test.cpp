#include "accounts/legacy_import.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "accounts/account_lists.hpp"
#include "atomic_file/safe_read.hpp"
#include "accounts_fixture.hpp"
#include "json/json.hpp"
#include "log/capture.hpp"

namespace settings::accounts {
namespace {

using ::mirn::account_store::AccountId;

using ::mirn::account_store::testing::read_bytes;
using ::mirn::account_store::testing::write_bytes;

constexpr std::string_view kDavFile = R"({"accounts":[
  {"id":"files-1","label":"Office files","base_url":"https://dav.example.org/","username":"ada",
   "enabled":false,"tint":4},
  {"id":"m1","label":"Clashes with a mail account","base_url":"https://x","username":"u"}]})";
constexpr std::string_view kNextcloudFile = R"({"version":2,"accounts":[
  {"id":"cloud-1","label":"Cloud","server_url":"https://cloud.example.org","username":"ada",
   "use_mail":false}]})";

class LegacyImport : public testing::AccountsFixture {
  protected:
    void write_legacy(std::string_view dav, std::string_view nextcloud) {
        if (!dav.empty()) write_bytes(file(kLegacyDavFile), dav);
        if (!nextcloud.empty()) write_bytes(file(kLegacyNextcloudFile), nextcloud);
    }
    std::vector<std::string> stored_ids() {
        std::vector<std::string> ids;
        for (const auto& a : load_account_store(dir).accounts) ids.push_back(a.id.as_str());
        return ids;
    }
    bool marked() const { return std::filesystem::exists(file(kLegacyImportMarker)); }
};

TEST_F(LegacyImport, ImportsNewRecordsOnceAndNeverOverwritesAnExistingId) {
    seed();
    write_legacy(kDavFile, kNextcloudFile);
    const auto lists = load_account_lists(dir);

    EXPECT_EQ(stored_ids(), (std::vector<std::string>{"m1", "d1", "files-1", "cloud-1"}));
    const ::mirn::account_store::AccountStore store = load_account_store(dir);
    EXPECT_EQ(store.get(AccountId("m1"))->type_id.as_str(), type_id::kEmail);
    const ::mirn::account_store::Account& files = *store.get(AccountId("files-1"));
    EXPECT_EQ(files.type_id.as_str(), type_id::kWebdav);
    EXPECT_EQ(files.display_name, "Office files");
    EXPECT_FALSE(files.enabled);
    EXPECT_EQ(files.tint, 4);
    EXPECT_EQ(mirn::json::write(files.config),
              R"({"id":"files-1","label":"Office files","base_url":"https://dav.example.org/",)"
              R"("username":"ada","enabled":false,"tint":4})");
    EXPECT_EQ(store.get(AccountId("cloud-1"))->type_id.as_str(), type_id::kNextcloud);
    ASSERT_EQ(lists.nextcloud.size(), 1U);
    EXPECT_FALSE(lists.nextcloud[0].use_mail);
    EXPECT_EQ(read_bytes(file(kLegacyImportMarker)), "imported\n");

    // The marker stops the import: a record added to the legacy file later stays there.
    write_legacy(R"({"accounts":[{"id":"late","label":"l","base_url":"b","username":"u"}]})", "");
    load_account_lists(dir);
    EXPECT_EQ(load_account_store(dir).get(AccountId("late")), nullptr);
}

TEST_F(LegacyImport, WithNothingToImportOnlyTheMarkerIsWritten) {
    load_account_lists(dir);
    EXPECT_TRUE(marked());
    EXPECT_FALSE(std::filesystem::exists(file(::mirn::account_store::kAccountStoreFileName)));
}

TEST_F(LegacyImport, AFileThatDoesNotParseImportsNothingButTheOtherStillDoes) {
    struct Case {
        const char* name;
        std::string_view dav;
        std::string_view nextcloud;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"DAV file without accounts", R"({"version":1})", kNextcloudFile, {"cloud-1"}},
        {"DAV file not JSON", "{", kNextcloudFile, {"cloud-1"}},
        {"Nextcloud record without a label",
         kDavFile,
         R"({"accounts":[{"id":"c","server_url":"s","username":"u"}]})",
         {"files-1", "m1"}},
        {"Nextcloud file with invalid UTF-8",
         kDavFile,
         "{\"accounts\":[{\"id\":\"\xff\"}]}",
         {"files-1", "m1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(*dir);
        write_legacy(c.dav, c.nextcloud);
        load_account_lists(dir);
        EXPECT_EQ(stored_ids(), c.expected);
        EXPECT_TRUE(marked());
    }
}

TEST_F(LegacyImport, AStoreThatCannotBeReadIsNotReplacedAndTheImportWaits) {
    write_legacy(kDavFile, "");
    write_bytes(file(::mirn::account_store::kAccountStoreFileName), "not json");
    mirn::log::CaptureForTesting log;
    const auto lists = load_account_lists(dir);
    EXPECT_EQ(log.count("the account store could not be read"), 1U);
    EXPECT_EQ(read_bytes(file(::mirn::account_store::kAccountStoreFileName)), "not json");
    EXPECT_FALSE(marked());
    // Nothing is imported into a store that cannot be read, nor shown as if it were stored:
    // the lists say why instead.
    EXPECT_TRUE(lists.webdav.empty());
    ASSERT_TRUE(lists.unreadable.has_value());
    EXPECT_TRUE(lists.unreadable->starts_with("the account store could not be read: "));
}

// A legacy file within the read limit can make a store beyond it (the store repeats each record
// in its config): such an import is refused whole, with the sizes, and nothing is written, so the
// next start still reads the accounts it has. The same files are not worked out again.
TEST_F(LegacyImport, AnImportTheStoreCouldNotHoldIsRefusedAndNothingIsWritten) {
    seed();
    const auto before = read_bytes(file(::mirn::account_store::kAccountStoreFileName));
    std::string dav = R"({"accounts":[)";
    const std::string label(2000, 'l');
    for (int i = 0; i < 4500; ++i) {
        if (i > 0) dav += ',';
        dav += R"({"id":"legacy-)" + std::to_string(i) + R"(","label":")" + label +
               R"(","base_url":"https://dav.example.org/","username":"u"})";
    }
    dav += "]}";
    ASSERT_LT(dav.size(), mirn::atomic_file::kDocumentSizeLimit);
    write_legacy(dav, "");

    mirn::log::CaptureForTesting log;
    const auto lists = load_account_lists(dir);
    ASSERT_EQ(log.count("could not persist imported legacy accounts"), 1U);
    std::string why;
    for (const auto& event : log.events()) {
        if (event.message == "could not persist imported legacy accounts") {
            why = event.field(mirn::log::field::kError).value_or("");
        }
    }
    EXPECT_TRUE(why.starts_with("the legacy accounts were not imported: with them the account "
                                "store would hold "))
        << why;
    EXPECT_TRUE(why.ends_with(" MiB, more than the 16 MiB this program reads back; nothing was "
                              "written"))
        << why;
    EXPECT_EQ(read_bytes(file(::mirn::account_store::kAccountStoreFileName)), before);
    EXPECT_FALSE(marked());
    // The page lists the store as it is.
    for (const auto& listed : lists.webdav) EXPECT_FALSE(listed.id.starts_with("legacy-"));

    // Once the files have settled, the same refusal is remembered: it is worked out once more at
    // most (when the first one came while the files were too new to tell apart from a rewrite;
    // a slow machine may have come to it after they had settled), not at every listing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    log.clear();
    load_account_lists(dir);
    load_account_lists(dir);
    load_account_lists(dir);
    EXPECT_LE(log.count("could not persist imported legacy accounts"), 1U);
    EXPECT_EQ(read_bytes(file(::mirn::account_store::kAccountStoreFileName)), before);

    // A smaller legacy file is another import.
    write_legacy(kDavFile, "");
    load_account_lists(dir);
    EXPECT_TRUE(marked());
    EXPECT_NE(load_account_store(dir).get(AccountId("files-1")), nullptr);
}

TEST_F(LegacyImport, AMarkerThatCannotBeWrittenIsLoggedAndTheNextRunAddsNothing) {
    write_legacy(kDavFile, "");
    {
        ::mirn::account_store::testing::ScriptedFileOps ops;
        ops.fail_file(std::string(kLegacyImportMarker));
        mirn::log::CaptureForTesting log;
        load_account_lists(dir);
        EXPECT_EQ(log.count("could not mark legacy account import complete"), 1U);
    }
    EXPECT_FALSE(marked());
    const auto saved = read_bytes(file(::mirn::account_store::kAccountStoreFileName));
    load_account_lists(dir);
    EXPECT_EQ(read_bytes(file(::mirn::account_store::kAccountStoreFileName)), saved);
    EXPECT_TRUE(marked());
}

TEST_F(LegacyImport, WithoutOverrideTheLegacyFilesAreFoundBesideTheSettings) {
    ::mirn::account_store::testing::ScopedEnv config_home("XDG_CONFIG_HOME", temp.path().c_str());
    const auto default_dir = temp.path() / "mirn" / "accounts";
    write_bytes(temp.path() / "mirn" / kLegacyDavFile, kDavFile);

    // With no way to find the legacy files the import waits rather than marking itself done.
    load_account_lists(std::nullopt, SettingsConfigPath{});
    EXPECT_FALSE(std::filesystem::exists(default_dir / kLegacyImportMarker));

    const auto lists = load_account_lists(std::nullopt);
    EXPECT_EQ(lists.webdav.size(), 2U);
    EXPECT_TRUE(std::filesystem::exists(default_dir / kLegacyImportMarker));
}

TEST(LegacyConfigPath, TheOverrideWinsOverTheSettingsFolder) {
    const SettingsConfigPath settings = [](std::string_view name) {
        return std::optional(std::filesystem::path("/settings") / name);
    };
    const auto overridden = *AccountsFolder::resolve(std::filesystem::path("/o"));
    const auto default_place = *AccountsFolder::resolve(std::nullopt);
    EXPECT_EQ(legacy_config_path(overridden, kLegacyDavFile, settings),
              std::filesystem::path("/o/files/accounts.json"));
    EXPECT_EQ(legacy_config_path(default_place, kLegacyNextcloudFile, settings),
              std::filesystem::path("/settings/nextcloud/accounts.json"));
    EXPECT_EQ(legacy_config_path(default_place, kLegacyDavFile, {}), std::nullopt);
}

TEST(MergeLegacyAccounts, AnswersWhetherTheStoreGrew) {
    ::mirn::account_store::AccountStore store;
    DavStore dav{1, {{"a", "A", "u", "n", true, 0}}};
    EXPECT_TRUE(merge_legacy_accounts(store, dav, {}));
    EXPECT_FALSE(merge_legacy_accounts(store, dav, {}));
    // Nextcloud records are merged after DAV ones, so the DAV record with a shared id wins.
    NextcloudStore nextcloud{1, {{"a", "N", "s", "u"}, {"b", "B", "s", "u"}}};
    EXPECT_TRUE(merge_legacy_accounts(store, dav, nextcloud));
    EXPECT_EQ(store.get(::mirn::account_store::AccountId("a"))->type_id.as_str(), type_id::kWebdav);
    EXPECT_EQ(store.get(::mirn::account_store::AccountId("b"))->type_id.as_str(),
              type_id::kNextcloud);
}

}  // namespace
}  // namespace settings::accounts
