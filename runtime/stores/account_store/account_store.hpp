#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "account_store/account.hpp"
#include "account_store/ids.hpp"
#include "account_store/ids_json.hpp"
#include "json/record.hpp"

namespace mirn::account_store {

// The account store: every account in store order, and the active account of each type.
struct AccountStore {
    std::vector<Account> accounts;
    std::map<AccountTypeId, AccountId> active;

    // The store in `accounts_dir`: empty when there is no store file yet, an error text when the
    // file exists but cannot be read or parsed.
    static std::expected<AccountStore, std::string> load_in(
        const std::filesystem::path& accounts_dir);
    // Writes the whole store atomically (mode 0600). Refused, leaving the file as it is, when a
    // store file exists there that cannot be read or parsed.
    std::expected<void, std::string> save_in(const std::filesystem::path& accounts_dir) const;
    // Whether save_in may replace what is in `accounts_dir` now.
    static std::expected<void, std::string> check_replaceable_in(
        const std::filesystem::path& accounts_dir);

    const Account* get(const AccountId& id) const;
    // Adds `account`, or replaces the one with the same id in its place.
    void upsert(Account account);
    // Whether an account was removed.
    bool remove(const AccountId& id);
    // The accounts of one type, in store order.
    std::vector<Account> list(const AccountTypeId& type_id) const;

    friend bool operator==(const AccountStore&, const AccountStore&) = default;
};

inline auto json_record(std::type_identity<AccountStore>) {
    using namespace mirn::json;
    return record<AccountStore>("AccountStore",
                                field("accounts", &AccountStore::accounts).or_value({}),
                                field("active", &AccountStore::active).or_value({}));
}

}  // namespace mirn::account_store
