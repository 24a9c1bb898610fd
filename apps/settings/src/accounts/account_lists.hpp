#pragma once

#include <cstdint>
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

    friend bool operator==(const AccountLists&, const AccountLists&) = default;
};

// The lists of a store. Mail, WebDAV and Nextcloud accounts whose config does not read as their
// record are left out (they stay in the store); every CalDAV account is listed.
AccountLists account_lists_of(const ::mirn::account_store::AccountStore& store);

// Recovers an interrupted change, runs the one-time legacy import, and lists the store. Never
// fails: problems are logged or give empty lists.
AccountLists load_account_lists(
    const DirOverride& dir_override,
    const SettingsConfigPath& settings_config = mirn::settings_store::config_path);

}  // namespace settings::accounts
