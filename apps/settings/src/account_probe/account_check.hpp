#pragma once

#include <memory>

#include "account_probe/account_prober.hpp"
#include "account_probe/check_channel.hpp"

namespace settings::account_probe {

// The body of a check: runs the prober once and sends its outcome. An outcome whose
// receiver is gone is dropped without a word; a prober that throws sends nothing, which the
// receiver sees as a closed channel.
void account_check_worker(std::shared_ptr<const AccountProber> prober,
                          ::mirn::account_store::Account account, mirn::secret::SecretString secret,
                          CheckSender sender);

// Opens a one-slot channel and runs `account_check_worker` on the process-wide runtime's blocking
// pool with its own copies of the account and the secret. Poll the answer without waiting. A check
// that cannot run (no thread, the runtime shut down) closes the channel.
CheckReceiver start_account_check(std::shared_ptr<const AccountProber> prober,
                                  const ::mirn::account_store::Account& account,
                                  const mirn::secret::SecretString& secret);

}  // namespace settings::account_probe
