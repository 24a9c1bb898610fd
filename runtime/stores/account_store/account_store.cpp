/*
 * Loads and saves an account store as one file in the accounts folder through store_file. It finds
 * accounts by id or type with linear scans of the accounts vector, in store order. upsert and
 * remove keep that order, and none of these methods touches the active map.
 */
#include "account_store/account_store.hpp"

#include <algorithm>

#include "account_store/paths.hpp"
#include "account_store/store_file.hpp"

namespace mirn::account_store {

namespace {

constexpr std::string_view kWhat = "account store";

std::filesystem::path store_path(const std::filesystem::path& accounts_dir) {
    return accounts_dir / kAccountStoreFileName;
}

}  // namespace

std::expected<AccountStore, std::string> AccountStore::load_in(
    const std::filesystem::path& accounts_dir) {
    auto loaded = store_file::load<AccountStore>(kWhat, store_path(accounts_dir));
    if (!loaded) return std::unexpected(loaded.error());
    // No store file yet gives an empty store.
    return loaded->value_or(AccountStore{});
}

std::expected<void, std::string> AccountStore::save_in(
    const std::filesystem::path& accounts_dir) const {
    return store_file::save(kWhat, store_path(accounts_dir), *this);
}

std::expected<void, std::string> AccountStore::check_replaceable_in(
    const std::filesystem::path& accounts_dir) {
    return store_file::check_replaceable<AccountStore>(kWhat, store_path(accounts_dir));
}

const Account* AccountStore::get(const AccountId& id) const {
    const auto found = std::ranges::find(accounts, id, &Account::id);
    // Points into the accounts vector, so an upsert or remove may leave it dangling.
    return found == accounts.end() ? nullptr : &*found;
}

// With duplicate ids only the first match is replaced.
void AccountStore::upsert(Account account) {
    const auto found = std::ranges::find(accounts, account.id, &Account::id);
    if (found == accounts.end()) {
        accounts.push_back(std::move(account));
    } else {
        *found = std::move(account);
    }
}

bool AccountStore::remove(const AccountId& id) {
    // Every account with the id is removed; true when there was at least one.
    return std::erase_if(accounts, [&](const Account& account) { return account.id == id; }) > 0;
}

std::vector<Account> AccountStore::list(const AccountTypeId& type_id) const {
    std::vector<Account> matching;
    for (const Account& account : accounts) {
        // Matches are copies, not references into the store.
        if (account.type_id == type_id) matching.push_back(account);
    }
    return matching;
}

}  // namespace mirn::account_store
