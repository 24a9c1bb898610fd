/*
 * Tests how the account store is turned into per-kind lists, and how those lists are loaded from
 * an accounts folder. The first test fills an in-memory store with accounts of every kind, some
 * whose config does not read. It checks which accounts reach the mail, CalDAV, WebDAV and
 * Nextcloud lists, and how the others are reported. The fixture tests load from disk. They cover
 * undoing a journalled change before listing, and answering at once with empty lists when a
 * non-regular file stands at the store or journal path. They also cover an oversized store, which
 * refuses additions with the lists' own reason until it reads again.
 */
#include "accounts/account_lists.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "accounts_fixture.hpp"
#include "json/json.hpp"

namespace settings::accounts {
namespace {

using ::mirn::account_store::Account;

// Builds an account whose display name is "Name <id>", which the expected lists below rely on. The
// config text must parse as JSON, because the read result is unwrapped at once.
Account account_with(const char* id, std::string_view type, std::string_view config_json,
                     std::uint8_t tint = 0) {
    Account made = new_account(::mirn::account_store::AccountId(id),
                               ::mirn::account_store::AccountTypeId(type));
    made.display_name = std::string("Name ") + id;
    made.tint = tint;
    made.config = mirn::json::read<mirn::json::Value>(config_json).value();
    return made;
}

// A mail config with every field filled in, so an account carrying it is listed.
constexpr std::string_view kMailConfig =
    R"({"display_name":"Ada","email":"ada@example.org","imap_host":"imap.example.org",)"
    R"("imap_port":993,"imap_tls":true,"smtp_host":"smtp.example.org","smtp_port":465,)"
    R"("smtp_tls":true,"username":"ada"})";

TEST(AccountLists, ListsEachKindFromItsConfigAndSkipsWhatDoesNotRead) {
    ::mirn::account_store::AccountStore store;
    store.upsert(account_with("m1", type_id::kEmail, kMailConfig, 3));
    // Lacks most mail fields, so m2 is left out of the mail list and named first in the unreadable
    // message.
    store.upsert(account_with("m2", type_id::kEmail, R"({"email":"no-smtp_tls@example.org"})"));
    store.upsert(
        account_with("c1", type_id::kCaldav,
                     R"({"display_name":"x","server_url":"https://cal/","username":"u"})"));
    // A CalDAV config with a number for the URL, or a null config, is still listed, with empty URL
    // and username. CalDAV accounts are never counted as unreadable below.
    store.upsert(account_with("c2", type_id::kCaldav, R"({"server_url":7})"));
    store.upsert(account_with("c3", type_id::kCaldav, "null"));
    store.upsert(account_with(
        "w1", type_id::kWebdav,
        R"({"id":"old","label":"Old","base_url":"https://w","username":"u","enabled":true})", 5));
    // Has no id, so w2 is left out and adds "webdav" to the unreadable types.
    store.upsert(account_with("w2", type_id::kWebdav, R"({"label":"no id"})"));
    store.upsert(account_with(
        "n1", type_id::kNextcloud,
        R"({"id":"old","label":"Old","server_url":"https://n","username":"u","use_files":false})"));
    // A type none of the lists know is neither listed nor counted: the unreadable count stays at 2
    // (m2 and w2).
    store.upsert(account_with("x1", "matrix", "{}"));
    // w1 was the sixth id upserted (m1, m2, c1, c2, c3, w1), hence index 5. Its disabled flag must
    // override the config's "enabled": true.
    store.accounts[5].enabled = false;  // w1

    const AccountLists lists = account_lists_of(store);

    ASSERT_EQ(lists.mail.size(), 1U);
    EXPECT_EQ(lists.mail[0].id, "m1");
    EXPECT_EQ(lists.mail[0].config.imap_port, 993);
    EXPECT_EQ(lists.mail[0].tint, 3);

    // The fields are id, label, URL, username, enabled and tint. The label comes from the
    // account's display name, not the config: c1's "display_name":"x" is not used.
    const std::vector<DavAccount> caldav = {
        {"c1", "Name c1", "https://cal/", "u", true, 0},
        {"c2", "Name c2", "", "", true, 0},
        {"c3", "Name c3", "", "", true, 0},
    };
    EXPECT_EQ(lists.caldav, caldav);

    // The record comes from the config; the account's own id, name, flag and tint replace its.
    const std::vector<DavAccount> webdav = {{"w1", "Name w1", "https://w", "u", false, 5}};
    EXPECT_EQ(lists.webdav, webdav);
    ASSERT_EQ(lists.nextcloud.size(), 1U);
    EXPECT_EQ(lists.nextcloud[0].id, "n1");
    // The config's "Old" label gives way to the account's display name, as with WebDAV.
    EXPECT_EQ(lists.nextcloud[0].label, "Name n1");
    EXPECT_FALSE(lists.nextcloud[0].use_files);

    // Accounts left out of the lists stay in the store, and the lists say so.
    EXPECT_EQ(store.accounts.size(), 9U);
    ASSERT_TRUE(lists.unreadable.has_value());
    EXPECT_TRUE(lists.unreadable->starts_with(
        "2 accounts in the store could not be read (the account \"m2\": missing field"))
        << *lists.unreadable;
    EXPECT_EQ(lists.unreadable_types, (std::vector<std::string>{"email", "webdav"}));
}

class LoadAccountLists : public testing::AccountsFixture {};

// The store holding m1 is saved and recorded by begin, then overwritten with an empty store, as if
// the change had stopped midway. Listing must roll it back first, so m1 appears and the journal is
// gone.
TEST_F(LoadAccountLists, RecoversAnInterruptedChangeBeforeListing) {
    ::mirn::account_store::AccountStore store;
    store.upsert(account_with("m1", type_id::kEmail, kMailConfig));
    ASSERT_TRUE(save_account_store(dir, store));
    ASSERT_TRUE(begin_account_mutation(locked(), store, {}));
    ASSERT_TRUE(save_account_store(dir, {}));

    const AccountLists lists = load_account_lists(dir);
    ASSERT_EQ(lists.mail.size(), 1U);
    EXPECT_EQ(lists.mail[0].id, "m1");
    EXPECT_EQ(snapshot().journal, std::nullopt);
}

// A FIFO at the store or the journal would hang the start, /dev/zero would be read until memory
// runs out: the lists come back at once, empty, and what is there is left where it is.
TEST_F(LoadAccountLists, WhatIsNoFileInPlaceOfAnAccountFileIsAnsweredAtOnce) {
    using Path = std::filesystem::path;
    // A name for the trace and a function that puts something other than a regular file at a path.
    struct Placement {
        const char* name;
        void (*place)(const Path&);
    };
    const Placement placements[] = {
        {"FIFO", [](const Path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"/dev/zero", [](const Path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"folder", [](const Path& p) { std::filesystem::create_directory(p); }},
    };
    // Each of the three placements is tried at both the store path and the journal path: six
    // cases.
    for (const std::string_view name :
         {::mirn::account_store::kAccountStoreFileName, kJournalFileName}) {
        for (const Placement& placement : placements) {
            SCOPED_TRACE(std::string(name) + ": " + placement.name);
            // Each case starts from a fresh, empty folder, so one placement cannot leak into the
            // next.
            std::filesystem::remove_all(*dir);
            std::filesystem::create_directories(*dir);
            placement.place(file(name));
            // The type is recorded so the check at the end shows the thing placed was neither
            // replaced nor removed.
            const auto type = std::filesystem::symlink_status(file(name)).type();
            const AccountLists lists = load_account_lists(dir);
            EXPECT_TRUE(lists.mail.empty() && lists.caldav.empty() && lists.webdav.empty() &&
                        lists.nextcloud.empty());
            // A store that is there but cannot be read is never called empty.
            EXPECT_EQ(lists.unreadable.has_value(),
                      name == ::mirn::account_store::kAccountStoreFileName);
            // Only a store that is there but unreadable must also refuse additions and block
            // saving over it. A bad journal just yields empty lists.
            if (name == ::mirn::account_store::kAccountStoreFileName) {
                EXPECT_TRUE(unreadable_store_refusal(dir).has_value());
                EXPECT_FALSE(save_account_store(dir, {}).has_value());
            }
            EXPECT_EQ(std::filesystem::symlink_status(file(name)).type(), type);
        }
    }
}

// A store too large to read refuses an Add with the reason the lists give, until a listing
// reads it again; one that reads, with an account whose config does not, lists that account as
// left out and refuses nothing: an addition keeps it as it is.
TEST_F(LoadAccountLists, AStoreThatDoesNotReadWholeRefusesAdditionsWithTheReason) {
    std::filesystem::create_directories(*dir);
    {
        std::ofstream out(file(::mirn::account_store::kAccountStoreFileName), std::ios::binary);
        // 17u << 20 is 17 × 1,048,576 = 17,825,792 bytes of padding, so the file is valid JSON but
        // larger than the 16 MiB read-back limit.
        out << R"({"accounts": [], "padding": ")" << std::string(17u << 20, 'x') << "\"}";
    }
    AccountLists lists = load_account_lists(dir);
    ASSERT_TRUE(lists.unreadable.has_value());
    EXPECT_TRUE(lists.unreadable->starts_with("the account store could not be read: "))
        << *lists.unreadable;
    ASSERT_TRUE(unreadable_store_refusal(dir).has_value());
    EXPECT_NE(unreadable_store_refusal(dir)->find(*lists.unreadable), std::string::npos);

    std::string without_tls(kMailConfig);
    // `,"smtp_tls":true` is 1 + 10 + 1 + 4 = 16 characters, so only that field is erased and the
    // rest stays valid JSON.
    without_tls.erase(without_tls.find(R"(,"smtp_tls":true)"), 16);
    ::mirn::account_store::AccountStore store;
    store.upsert(account_with("m2", type_id::kEmail, without_tls));
    // The oversized file is removed first, since a save over an unreadable store is refused.
    std::filesystem::remove(file(::mirn::account_store::kAccountStoreFileName));
    ASSERT_TRUE(save_account_store(dir, store));
    lists = load_account_lists(dir);
    ASSERT_TRUE(lists.unreadable.has_value());
    EXPECT_NE(lists.unreadable->find("missing field `smtp_tls`"), std::string::npos);
    // The store itself read; only one account's config did not. So the store does not count as
    // unread, and additions are not refused.
    EXPECT_FALSE(lists.store_unread);
    EXPECT_EQ(unreadable_store_refusal(dir), std::nullopt);

    // Upserting the same id replaces m2 with the full config, so nothing is reported unreadable
    // any more.
    store.upsert(account_with("m2", type_id::kEmail, kMailConfig));
    ASSERT_TRUE(save_account_store(dir, store));
    EXPECT_EQ(load_account_lists(dir).unreadable, std::nullopt);
    EXPECT_EQ(unreadable_store_refusal(dir), std::nullopt);
}

}  // namespace
}  // namespace settings::accounts
