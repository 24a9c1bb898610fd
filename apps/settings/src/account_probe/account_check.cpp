#include "account_probe/account_check.hpp"

#include <system_error>
#include <thread>
#include <utility>

namespace settings::account_probe {

void account_check_worker(std::shared_ptr<const AccountProber> prober, ::accounts::Account account,
                          mirn::secret::SecretString secret, CheckSender sender) {
    try {
        ProbeOutcome outcome = prober->probe_account_credentials(account, secret);
        secret.clear();
        sender.send(std::move(outcome));
    } catch (...) {
        // An exception must not end the process from a detached thread; the closed channel
        // tells the caller that the check stopped.
    }
}

CheckReceiver start_account_check(std::shared_ptr<const AccountProber> prober,
                                  const ::accounts::Account& account,
                                  const mirn::secret::SecretString& secret) {
    auto [sender, receiver] = make_check_channel();
    try {
        std::thread(account_check_worker, std::move(prober), account, secret, std::move(sender))
            .detach();
    } catch (const std::system_error&) {
        // The sender died with the thread that never started: the channel reads as closed.
    }
    return std::move(receiver);
}

}  // namespace settings::account_probe
