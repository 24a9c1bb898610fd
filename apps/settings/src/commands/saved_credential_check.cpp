#include "commands/saved_credential_check.hpp"

#include <string>
#include <utility>

#include "account_probe/account_check.hpp"
#include "accounts/account_files.hpp"
#include "commands/command_messages.hpp"
#include "rt/app.hpp"

namespace settings {

SavedCredentialCheck start_saved_credential_check(
    std::shared_ptr<const account_probe::AccountProber> prober,
    ::mirn::account_store::Account account, const accounts::DirOverride& dir) {
    auto [sender, receiver] = account_probe::make_check_channel();
    auto no_credential = std::make_shared<std::atomic<bool>>(false);
    // The runtime owns the thread and joins it at exit. A check it cannot run drops the sender
    // with the closure, and the channel reads as closed.
    static_cast<void>(mirn::rt::app::app().spawn_blocking(
        [prober = std::move(prober), account = std::move(account), dir, no_credential,
         sender = std::move(sender)]() mutable {
            auto secret = accounts::open_secret_vault(dir).get(account.id);
            if (!secret) {
                no_credential->store(true);
                sender.send(std::unexpected(std::string(command_messages::kNoSavedCredential)));
                return;
            }
            account_probe::account_check_worker(std::move(prober), std::move(account),
                                                std::move(*secret), std::move(sender));
        }));
    return SavedCredentialCheck{std::move(receiver), std::move(no_credential)};
}

}  // namespace settings
