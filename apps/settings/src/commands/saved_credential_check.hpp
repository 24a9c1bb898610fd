#pragma once

// Automation's check of a stored account: its saved credential is read from the vault on the
// check's own worker, since opening the vault asks the Secret Service, which may answer late or
// never, and the credential never leaves that worker.

#include <atomic>
#include <memory>

#include "account_probe/account_prober.hpp"
#include "account_probe/check_channel.hpp"
#include "account_store/account.hpp"
#include "accounts/accounts_folder.hpp"

namespace settings {

struct SavedCredentialCheck {
    account_probe::CheckReceiver receiver;
    // Set before the channel's answer when the vault held no credential: nothing was checked,
    // and the answer says so (command_messages::kNoSavedCredential).
    std::shared_ptr<const std::atomic<bool>> no_credential;
};

// Starts the check of `account` with the credential the vault of `dir` keeps for it.
SavedCredentialCheck start_saved_credential_check(
    std::shared_ptr<const account_probe::AccountProber> prober,
    ::mirn::account_store::Account account, const accounts::DirOverride& dir);

}  // namespace settings
