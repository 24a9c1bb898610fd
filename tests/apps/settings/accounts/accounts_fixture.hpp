#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "account_store/paths.hpp"
#include "accounts/account_files.hpp"
#include "accounts/account_kind.hpp"
#include "accounts/mutation_journal.hpp"
#include "support/accounts_testing.hpp"

namespace settings::accounts::testing {

using ::mirn::account_store::AccountId;
using ::mirn::account_store::testing::read_bytes;

// The state of every account file, to compare states before and after a change. The vault is
// compared by what it holds, since re-saving the same secrets seals them under a fresh nonce;
// `vault_bytes` keeps the file for checks that need the very bytes.
struct Snapshot {
    std::optional<std::string> store;
    std::optional<std::string> statuses;
    std::optional<std::map<std::string, std::string>> vault_secrets;
    std::optional<std::string> journal;
    std::optional<std::string> vault_bytes;

    friend bool operator==(const Snapshot& a, const Snapshot& b) {
        return a.store == b.store && a.statuses == b.statuses &&
               a.vault_secrets == b.vault_secrets && a.journal == b.journal;
    }
};

inline void PrintTo(const Snapshot& s, std::ostream* out) {
    *out << "{store " << s.store.value_or("absent") << ", statuses "
         << s.statuses.value_or("absent") << ", vault ";
    if (s.vault_secrets) {
        for (const auto& [id, secret] : *s.vault_secrets) *out << id << "=" << secret << " ";
    } else {
        *out << "absent";
    }
    *out << ", journal " << (s.journal ? "present" : "absent") << "}";
}

// An accounts folder with in-memory vault keys.
class AccountsFixture : public ::testing::Test {
  protected:
    ::mirn::account_store::testing::TempDir temp;
    ::mirn::account_store::testing::MemoryKeys keys;
    DirOverride dir = temp.path() / "accounts";

    std::filesystem::path file(std::string_view name) const { return *dir / name; }
    AccountsFolder folder() const { return *AccountsFolder::resolve(dir); }
    // Locked for as long as the value lives, like a change in the application.
    LockedAccountsFolder locked() const { return *folder().lock(); }

    Snapshot snapshot() const {
        Snapshot taken{read_bytes(file(::mirn::account_store::kAccountStoreFileName)),
                       read_bytes(file(::mirn::account_store::kSyncStatusFileName)), std::nullopt,
                       read_bytes(file(kJournalFileName)),
                       read_bytes(file(::mirn::account_store::kVaultFileName))};
        if (taken.vault_bytes) {
            const auto vault = open_secret_vault(dir);
            auto& secrets = taken.vault_secrets.emplace();
            // A vault that cannot be read is compared by its bytes.
            if (!vault.readable()) secrets["unreadable"] = *taken.vault_bytes;
            for (const char* id : {"m1", "d1", "x"}) {
                if (auto secret = vault.get(AccountId(id))) secrets[id] = secret->view();
            }
        }
        return taken;
    }

    static ::mirn::account_store::Account account(const char* id, std::string_view type) {
        ::mirn::account_store::Account made =
            new_account(AccountId(id), ::mirn::account_store::AccountTypeId(type));
        made.display_name = std::string("Account ") + id;
        return made;
    }

    // Two accounts, each with a status and a secret.
    void seed() {
        ::mirn::account_store::AccountStore store;
        store.upsert(account("m1", type_id::kEmail));
        store.upsert(account("d1", type_id::kWebdav));
        ASSERT_TRUE(save_account_store(dir, store).has_value());
        ::mirn::account_store::status::AccountSyncStatusStore statuses;
        statuses.statuses[AccountId("m1")].health =
            ::mirn::account_store::status::AccountSyncHealth::healthy;
        statuses.statuses[AccountId("d1")].last_attempt_unix = 100;
        ASSERT_TRUE(locked().save_statuses(statuses).has_value());
        ASSERT_TRUE(store_vault_secret(locked(), AccountId("m1"), mirn::secret::SecretString("pw-m1")));
        ASSERT_TRUE(store_vault_secret(locked(), AccountId("d1"), mirn::secret::SecretString("pw-d1")));
    }
};

}  // namespace settings::accounts::testing
