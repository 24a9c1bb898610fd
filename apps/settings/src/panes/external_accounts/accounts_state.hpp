#pragma once

// What the External Accounts page shows: the accounts by kind with their sync statuses, the
// open forms and their messages, the pending removal and the checks in flight.

#include <optional>
#include <string>
#include <vector>

#include "account_store/sync_status.hpp"
#include "accounts/account_kind.hpp"
#include "accounts/account_lists.hpp"

namespace settings::panes::external_accounts {

struct PendingRemoval {
    settings::accounts::AccountKind kind = settings::accounts::AccountKind::mail;
    std::string id;

    friend bool operator==(const PendingRemoval&, const PendingRemoval&) = default;
};

struct AccountsState {
    // A large store is being read on a worker: the lists are not known yet.
    bool reading = false;
    // Why the last reading gave nothing, until a reading succeeds.
    std::optional<std::string> reading_failure;
    settings::accounts::AccountLists lists;
    ::mirn::account_store::status::AccountSyncStatusStore statuses;
    // The vault keeps its key in the owner-only local file: no Secret Service kept it.
    bool local_vault_key = false;
    // The accounts whose saved credential is not empty.
    std::vector<std::string> saved_credentials;
    std::vector<std::string> removed_ids;

    // None: no form is open.
    std::optional<settings::accounts::AccountKind> form_kind;
    // None while the form adds an account.
    std::optional<std::string> edit_id;
    std::optional<std::string> form_message;
    bool account_check_pending = false;

    // None: no re-authentication form is open.
    std::optional<std::string> reauth_id;
    std::optional<std::string> reauth_message;
    bool credential_check_pending = false;

    std::optional<PendingRemoval> pending_removal;
    // Why the last confirmed removal failed, until the next removal or change, and of which
    // account: it stands under that account's row, where its question stood.
    std::optional<std::string> removal_message;
    std::optional<std::string> removal_failed_id;

    friend bool operator==(const AccountsState&, const AccountsState&) = default;
};

}  // namespace settings::panes::external_accounts
