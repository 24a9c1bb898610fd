#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "account_store/account_store.hpp"
#include "accounts/account_config.hpp"
#include "accounts/account_files.hpp"
#include "accounts/legacy_import.hpp"
#include "accounts/legacy_records.hpp"
#include "settings_store/settings_path.hpp"

namespace settings::accounts {

// A mail account as the accounts pane lists it.
struct MailAccountEntry {
    std::string id;
    AccountConfig config;
    std::uint8_t tint = 0;

    friend bool operator==(const MailAccountEntry&, const MailAccountEntry&) = default;
};

// The accounts by kind, each list in store order.
struct AccountLists {
    std::vector<MailAccountEntry> mail;
    std::vector<DavAccount> caldav;
    std::vector<DavAccount> webdav;
    std::vector<NextcloudAccount> nextcloud;
    // Why the lists do not show every account: the store file could not be read, or accounts in
    // it do not read as their record. None when every account is listed.
    std::optional<std::string> unreadable;
    // The account types ("email" ...) of the accounts left out; empty when the whole store could
    // not be read, which leaves every type unknown.
    std::vector<std::string> unreadable_types;
    // The store file itself could not be read: nothing may be written to it. Accounts of a store
    // that read whole but whose config does not read as their record stay in it as they are,
    // whatever else is written beside them.
    bool store_unread = false;

    friend bool operator==(const AccountLists&, const AccountLists&) = default;
};

// The lists of a store. Mail, WebDAV and Nextcloud accounts whose config does not read as their
// record are left out (they stay in the store), and counted in `unreadable`; every CalDAV
// account is listed.
AccountLists account_lists_of(const ::mirn::account_store::AccountStore& store);

// Recovers an interrupted change, runs the one-time legacy import, and lists the store. Never
// fails: problems are logged, or give empty lists that say why in `unreadable`.
AccountLists load_account_lists(
    const DirOverride& dir_override,
    const SettingsConfigPath& settings_config = mirn::settings_store::config_path);

// Why no account may be added or imported now: the store as last read could not be read, so a
// write would replace what it holds. None when it read, or has not been read yet; accounts in
// it that do not read as their record refuse nothing, as an addition keeps them as they are and
// never takes the id of one. Never reads the store itself.
std::optional<std::string> unreadable_store_refusal(const DirOverride& dir_override);

}  // namespace settings::accounts
