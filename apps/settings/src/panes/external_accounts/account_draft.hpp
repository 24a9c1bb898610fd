#pragma once

// Turns what the person typed into the account form into an account record and the credential
// to check and save. Reads the store and the vault of the accounts folder; writes nothing.

#include <expected>
#include <optional>
#include <string>

#include "account_store/account.hpp"
#include "accounts/account_config.hpp"
#include "accounts/account_kind.hpp"
#include "accounts/accounts_folder.hpp"
#include "secret/secret_string.hpp"

namespace settings::panes::external_accounts {

// The form as submitted. The texts are taken as typed; the draft trims them.
struct DraftInputs {
    settings::accounts::AccountKind kind = settings::accounts::AccountKind::mail;
    // Present when an existing account is edited.
    std::optional<std::string> edit_id;
    // Present on the run after the check, so that the id the check used is the one saved.
    std::optional<std::string> preset_id;
    std::string display_name;
    // The e-mail address of a mail account, the user name of the other kinds.
    std::string identity;
    std::string login_name;  // mail only
    std::string server_url;  // the other kinds only
    mirn::secret::SecretString password;
};

struct AccountDraft {
    ::mirn::account_store::Account account;
    mirn::secret::SecretString credential;
};

// The account the form makes, without its credential, or the first failure for the person. Reads
// the store only, never the vault: what the form lacks is said at once, on any thread.
std::expected<::mirn::account_store::Account, std::string> draft_account(
    const settings::accounts::DirOverride& dir_override, const DraftInputs& inputs);

// The draft, or the first failure for the person. A credential left blank is the one the vault
// keeps for the account: ask from a worker, as the vault may wait on the Secret Service. The
// password counts as empty when it is blank, but a password that is given is used exactly as typed:
// spaces at its ends are part of it.
std::expected<AccountDraft, std::string> build_account_draft(
    const settings::accounts::DirOverride& dir_override, const DraftInputs& inputs);

// Fills in a mail configuration's missing user name and display name from its address, and its
// servers from the provider table (else "imap." and "smtp." before the domain). Answers whether
// a provider matched. Ports and TLS flags stay as they are.
bool apply_provider_presets(settings::accounts::AccountConfig& config);

}  // namespace settings::panes::external_accounts
