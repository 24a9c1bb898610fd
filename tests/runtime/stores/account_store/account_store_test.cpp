/*
 * Tests AccountStore in memory, with upsert, list by type, get and remove, and on disk through
 * load_in and save_in, together with the sync status store kept in the same folder. Saves must
 * produce owner-only files that load back equal. A store or status file that cannot be read must
 * be reported when loading and must keep its exact bytes through every later save attempt.
 */
#include "account_store/account_store.hpp"

#include <gtest/gtest.h>

#include "account_store/paths.hpp"
#include "account_store/sync_status.hpp"
#include "support/accounts_testing.hpp"

namespace mirn::account_store {
namespace {

using testing::TempDir;

// Sets only the fields these tests compare; the rest keep their defaults.
Account account(const char* id, const char* type, const char* name = "") {
    Account made;
    made.id = AccountId(id);
    made.type_id = AccountTypeId(type);
    made.display_name = name;
    return made;
}

std::vector<std::string> ids_of(const std::vector<Account>& accounts) {
    std::vector<std::string> ids;
    for (const Account& a : accounts) ids.push_back(a.id.as_str());
    return ids;
}

TEST(AccountStore, UpsertReplacesInPlaceAndListKeepsStoreOrder) {
    AccountStore store;
    store.upsert(account("m1", "email", "first"));
    store.upsert(account("d1", "webdav"));
    store.upsert(account("m2", "email"));
    // Upserting an existing id replaces that entry where it stands, so m1 stays first.
    store.upsert(account("m1", "email", "renamed"));

    EXPECT_EQ(ids_of(store.accounts), (std::vector<std::string>{"m1", "d1", "m2"}));
    EXPECT_EQ(store.get(AccountId("m1"))->display_name, "renamed");
    // list filters by type and keeps store order; an unknown type gives an empty list.
    EXPECT_EQ(ids_of(store.list(AccountTypeId("email"))), (std::vector<std::string>{"m1", "m2"}));
    EXPECT_TRUE(store.list(AccountTypeId("caldav")).empty());

    EXPECT_TRUE(store.remove(AccountId("d1")));
    // A second remove of the same id reports false.
    EXPECT_FALSE(store.remove(AccountId("d1")));
    EXPECT_EQ(store.get(AccountId("d1")), nullptr);
}

TEST(AccountStore, SavesWholeAndLoadsBack) {
    TempDir dir;
    // A folder without a store file loads as an empty store, not as an error.
    EXPECT_EQ(AccountStore::load_in(dir.path()).value(), AccountStore{});

    AccountStore store;
    store.upsert(account("m1", "email", "Mail"));
    store.active.emplace(AccountTypeId("email"), AccountId("m1"));
    // The subfolder "new" does not exist yet, so this also shows save_in creating it.
    ASSERT_TRUE(store.save_in(dir.path() / "new").has_value());
    EXPECT_EQ(testing::file_mode(dir.path() / "new" / kAccountStoreFileName), 0600);
    EXPECT_EQ(AccountStore::load_in(dir.path() / "new").value(), store);
}

// Whatever the person has in an account file that cannot be read must survive every save.
TEST(AccountFiles, AFileThatCannotBeReadIsReportedAndNeverReplaced) {
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"not JSON", "{\"accounts\": ["},
        {"wrong shape", "[1,2,3]"},
        {"empty", ""},
        // One content that is wrong for both files.
        {"out-of-range values", R"({"accounts":[{"id":"a","type_id":"t","tint":999}],)"
                                R"("statuses":{"a":{"health":"never","last_attempt_unix":-1e3}}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto store_file = dir.path() / kAccountStoreFileName;
        const auto status_file = dir.path() / kSyncStatusFileName;
        testing::write_bytes(store_file, c.content);
        testing::write_bytes(status_file, c.content);

        const auto loaded = AccountStore::load_in(dir.path());
        ASSERT_FALSE(loaded.has_value());
        EXPECT_NE(loaded.error().find("account store"), std::string::npos) << loaded.error();
        // check_replaceable_in refuses too, and even an empty fresh store's save is turned away.
        EXPECT_FALSE(AccountStore::check_replaceable_in(dir.path()).has_value());
        const auto saved = AccountStore{}.save_in(dir.path());
        ASSERT_FALSE(saved.has_value());
        EXPECT_NE(saved.error().find("nothing was saved"), std::string::npos) << saved.error();

        const auto statuses = status::AccountSyncStatusStore::load_in(dir.path());
        // The status store does not fail its load: it comes back empty with load_error set.
        EXPECT_TRUE(statuses.load_error.has_value());
        EXPECT_TRUE(statuses.statuses.empty());
        // Neither the loaded status store nor a fresh one may save over the unreadable status
        // file.
        EXPECT_FALSE(statuses.save_in(dir.path()).has_value());
        EXPECT_FALSE(status::AccountSyncStatusStore{}.save_in(dir.path()).has_value());

        EXPECT_EQ(testing::read_bytes(store_file), c.content);
        EXPECT_EQ(testing::read_bytes(status_file), c.content);
    }
}

TEST(AccountSyncStatusStore, SavesWholeAndLoadsBack) {
    TempDir dir;
    status::AccountSyncStatusStore statuses = status::AccountSyncStatusStore::load_in(dir.path());
    EXPECT_FALSE(statuses.load_error.has_value());
    // Fields in order: health, last attempt 10, last success 9, no message.
    statuses.statuses[AccountId("a")] = {status::AccountSyncHealth::healthy, 10, 9, std::nullopt};
    // A default status, stored alongside a to check it survives the round trip.
    statuses.statuses[AccountId("b")] = {};
    ASSERT_TRUE(statuses.save_in(dir.path()).has_value());
    EXPECT_EQ(testing::file_mode(dir.path() / kSyncStatusFileName), 0600);

    auto loaded = status::AccountSyncStatusStore::load_in(dir.path());
    EXPECT_EQ(loaded, statuses);
    EXPECT_EQ(loaded.get(AccountId("a"))->last_attempt_unix, 10);
    EXPECT_TRUE(loaded.remove(AccountId("a")));
    EXPECT_FALSE(loaded.remove(AccountId("a")));
    EXPECT_EQ(loaded.get(AccountId("a")), nullptr);
}

}  // namespace
}  // namespace mirn::account_store
