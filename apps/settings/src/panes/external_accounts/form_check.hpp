#pragma once

// The account form's sign-in check, started off the interface thread: a form left without a
// password checks the credential the vault keeps, and opening the vault may wait on the Secret
// Service. The credential stays on the worker; only the check's answer channel comes back.

#include <expected>
#include <memory>
#include <string>

#include "account_probe/account_prober.hpp"
#include "account_probe/check_channel.hpp"
#include "accounts/accounts_folder.hpp"
#include "panes/external_accounts/account_draft.hpp"

namespace settings::panes::external_accounts {

// Drafts the account of `inputs` and starts its check; the first failure for the person when
// the draft does not stand. Call it from a worker only.
std::expected<account_probe::CheckReceiver, std::string> start_form_check(
    const settings::accounts::DirOverride& dir, const DraftInputs& inputs,
    std::shared_ptr<const account_probe::AccountProber> prober);

}  // namespace settings::panes::external_accounts
