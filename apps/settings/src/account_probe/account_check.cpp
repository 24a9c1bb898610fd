#include "account_probe/account_check.hpp"

#include <utility>

#include "rt/app.hpp"

namespace settings::account_probe {

void account_check_worker(std::shared_ptr<const AccountProber> prober,
                          ::mirn::account_store::Account account, mirn::secret::SecretString secret,
                          CheckSender sender) {
    try {
        ProbeOutcome outcome = prober->probe_account_credentials(account, secret);
        secret.clear();
        sender.send(std::move(outcome));
    } catch (...) {
        // The sender goes unused: the closed channel tells the caller that the check failed.
    }
}

CheckReceiver start_account_check(std::shared_ptr<const AccountProber> prober,
                                  const ::mirn::account_store::Account& account,
                                  const mirn::secret::SecretString& secret) {
    auto [sender, receiver] = make_check_channel();
    // The process-wide runtime owns the thread and joins it at exit; the check needs no waiter,
    // its outcome travels through the channel. A check the runtime cannot run drops the sender
    // with the closure, so the channel reads as closed.
    static_cast<void>(mirn::rt::app::app().spawn_blocking(
        [prober = std::move(prober), account, secret, sender = std::move(sender)]() mutable {
            account_check_worker(std::move(prober), std::move(account), std::move(secret),
                                 std::move(sender));
        }));
    return std::move(receiver);
}

}  // namespace settings::account_probe
