/*
 * Forwards the check to the config-driven dispatcher with the account's type identifier, its
 * stored config and this prober's own settings.
 */
#include "account_probe/account_prober.hpp"

#include "account_probe/account_targets.hpp"

namespace settings::account_probe {

ProbeOutcome DefaultAccountProber::probe_account_credentials(
    const ::mirn::account_store::Account& account, const mirn::secret::SecretString& secret) const {
    return probe_account_config(account.type_id.as_str(), account.config, secret, settings_);
}

}  // namespace settings::account_probe
