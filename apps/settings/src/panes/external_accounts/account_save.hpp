#pragma once

// Writing a checked account: the credential to the vault and the record to the store, as one
// journaled change under the accounts lock; and replacing an account's saved credential alone.

#include <expected>
#include <string>

#include "account_store/ids.hpp"
#include "accounts/accounts_folder.hpp"
#include "panes/external_accounts/account_draft.hpp"
#include "secret/secret_string.hpp"

namespace settings::panes::external_accounts {

// Stores the draft's credential when `store_credential` (the person typed one) and then its
// record. A step that fails undoes the ones before it; when the undo fails too, the journal stays
// for the start-up recovery. Answers the text the form shows.
std::expected<void, std::string> save_account(const settings::accounts::DirOverride& dir_override,
                                              const AccountDraft& draft, bool store_credential);

// Drafts the account of `inputs` again, as its check passed, and saves it (save_account): the
// credential typed when `store_credential`, else the one the vault keeps stays. Opens the vault:
// call it from a worker only, as the vault may wait on the Secret Service.
std::expected<void, std::string> save_checked_account(
    const settings::accounts::DirOverride& dir_override, const DraftInputs& inputs,
    bool store_credential);

// Replaces the vault's secret of `id`; the store, the statuses and the journal stay untouched.
std::expected<void, std::string> replace_saved_credential(
    const settings::accounts::DirOverride& dir_override, const ::mirn::account_store::AccountId& id,
    mirn::secret::SecretString secret);

}  // namespace settings::panes::external_accounts
