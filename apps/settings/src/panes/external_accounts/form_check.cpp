/*
 * Builds the draft from the form's inputs and, only when it stands, starts the prober's check on
 * its account and credential, handing back just the receiving end.
 */
#include "panes/external_accounts/form_check.hpp"

#include <utility>

#include "account_probe/account_check.hpp"

namespace settings::panes::external_accounts {

std::expected<account_probe::CheckReceiver, std::string> start_form_check(
    const settings::accounts::DirOverride& dir, const DraftInputs& inputs,
    std::shared_ptr<const account_probe::AccountProber> prober) {
    auto draft = build_account_draft(dir, inputs);
    // A failed draft passes its first error through unchanged and starts no check.
    if (!draft) return std::unexpected(std::move(draft).error());
    return account_probe::start_account_check(std::move(prober), draft->account, draft->credential);
}

}  // namespace settings::panes::external_accounts
