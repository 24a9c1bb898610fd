/*
 * Builds the Users section's account list from the device users backend in two stages.
 * read_local_user_list takes only the listed accounts. read_local_users then adds each account's
 * automatic-login mark by asking the service once per account. Failures are kept as texts: the
 * listing's in list_failure and the first automatic-login one in failure. load_local_users and
 * list_local_users drop both.
 */
#include "panes/users/local_users.hpp"

#include <cstdlib>
#include <optional>

#include "os_actions/users/users.hpp"

namespace settings::panes::users {
namespace {

std::optional<std::string> current_user() {
    const char* name = std::getenv("USER");
    if (name == nullptr) return std::nullopt;
    return std::string(name);
}

}  // namespace

std::vector<LocalUser> list_local_users() {
    return read_local_user_list().value_or(std::vector<LocalUser>{});
}

std::expected<std::vector<LocalUser>, std::string> read_local_user_list() {
    auto listed = mirn::os_actions::users::list_users();
    if (!listed) return std::unexpected(std::move(listed.error().message));
    const std::optional<std::string> current = current_user();
    std::vector<LocalUser> users;
    users.reserve(listed->size());
    for (const mirn::os_actions::users::UserAccount& account : *listed) {
        // An empty full name falls back to the login name, so every row has a text to show; with
        // USER unset the optional compares unequal to every name.
        users.push_back(LocalUser{
            .username = account.name,
            .full_name = account.full_name.empty() ? account.name : account.full_name,
            .uid = account.uid,
            .administrator = account.administrator,
            .current = current == account.name,
            // The account files say nothing of it; `read_local_users` asks the service.
            .automatic_login_unread = true,
        });
    }
    return users;
}

LocalUsersReading read_local_users() {
    LocalUsersReading reading;
    if (auto listed = read_local_user_list()) {
        reading.users = std::move(*listed);
    } else {
        reading.list_failure = std::move(listed.error());
    }
    // After a failed listing `users` is empty, so the service is asked nothing.
    for (LocalUser& user : reading.users) {
        auto automatic = mirn::os_actions::users::automatic_login(user.username);
        if (automatic) {
            user.automatic_login = *automatic;
            user.automatic_login_unread = false;
        } else {
            user.automatic_login_unread = true;
            // A service that is not there knows no account less than another: only one the
            // running service could not find is marked.
            if (automatic.error().kind != mirn::os_actions::ErrorKind::Unavailable) {
                user.unknown_to_service = true;
            }
            // Only the first failure's text is kept; later failures still mark their own accounts
            // unread.
            if (!reading.failure) reading.failure = std::move(automatic.error().message);
        }
    }
    return reading;
}

std::vector<LocalUser> load_local_users() { return read_local_users().users; }

}  // namespace settings::panes::users
