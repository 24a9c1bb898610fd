#pragma once

#include "account_probe/probe_outcome.hpp"
#include "account_store/account.hpp"
#include "secret/secret_string.hpp"

namespace settings::account_probe {

// Tests an account's saved credential against the account's own server. Shared between the
// user-interface thread and any number of check threads, so implementations must be safe to
// call concurrently.
class AccountProber {
  public:
    virtual ~AccountProber() = default;

    // Answers a success or failure text for the person. Blocks the calling thread for up to
    // the network limits; never call it on the user-interface thread.
    virtual ProbeOutcome probe_account_credentials(
        const ::mirn::account_store::Account& account,
        const mirn::secret::SecretString& secret) const = 0;
};

// Signs in over IMAP for "email" accounts and sends one DAV request for "caldav", "webdav" and
// "nextcloud" accounts. Immutable after construction.
class DefaultAccountProber final : public AccountProber {
  public:
    // The system's trusted roots and 8 seconds per network step.
    DefaultAccountProber() = default;
    // Other roots or limits, for private deployments and tests.
    explicit DefaultAccountProber(ProbeSettings settings) : settings_(std::move(settings)) {}

    ProbeOutcome probe_account_credentials(const ::mirn::account_store::Account& account,
                                           const mirn::secret::SecretString& secret) const override;

  private:
    ProbeSettings settings_;
};

}  // namespace settings::account_probe
