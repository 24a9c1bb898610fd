/*
 * Carries each account change of the Users pane to the device users operations, checking the login
 * name first and turning any device error into its message text. create_user goes in three steps:
 * password check, account creation, then password set. If the last step fails, it removes the
 * account just made before answering.
 */
#include "panes/users/user_account_backend.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "log/log.hpp"
#include "os_actions/users/users.hpp"

namespace settings::panes::users {
namespace {

namespace device = mirn::os_actions::users;

// Any success becomes an empty answer and its value is dropped; a failure keeps only the error's
// message.
template <class T>
Answer answer_of(const std::expected<T, mirn::os_actions::Error>& result) {
    if (result) return {};
    return std::unexpected(result.error().message);
}

std::expected<void, std::string> check_name(const std::string& username) {
    if (device::valid_login_name(username)) return {};
    return std::unexpected(device::invalid_login_name_text(username));
}

// Removes an account this backend has just made, with its files.
void undo_create(const std::string& username) {
    // The new account's uid is looked up by listing because delete_user needs it; if the listing
    // fails or no longer holds the name, nothing is deleted and only a warning is logged, carrying
    // the listing error or the fixed text.
    auto listed = device::list_users();
    std::optional<std::uint32_t> uid;
    if (listed) {
        const auto found = std::ranges::find(*listed, username, &device::UserAccount::name);
        if (found != listed->end()) uid = found->uid;
    }
    std::string error = listed ? "the new account is no longer listed" : listed.error().message;
    if (uid) {
        // `true` removes the account's files along with it.
        auto removed = device::delete_user(username, *uid, true);
        if (removed) return;
        error = removed.error().message;
    }
    mirn::log::warn("could not remove a half-made account", {{mirn::log::field::kOp, "create_user"},
                                                             {mirn::log::field::kSubject, username},
                                                             {mirn::log::field::kError, error}});
}

}  // namespace

Answer DeviceUserAccounts::create_user(const std::string& username, const std::string& full_name,
                                       const mirn::secret::SecretString& password) {
    // The password is checked before any account exists, so a refused password makes nothing.
    if (auto checked = check_name(username); !checked) return checked;
    if (auto acceptable = device::check_password(password); !acceptable) {
        return answer_of(acceptable);
    }
    if (auto made = device::create_user(username, full_name, false); !made) {
        return answer_of(made);
    }
    auto password_set = device::set_password(username, password);
    if (password_set) return {};
    // An account without its password would block the next try under the same name.
    undo_create(username);
    // The answer is the password error, not any undo error, which goes only to the log.
    return answer_of(password_set);
}

Answer DeviceUserAccounts::delete_user(const LocalUser& user, bool remove_files) {
    if (auto checked = check_name(user.username); !checked) return checked;
    return answer_of(device::delete_user(user.username, user.uid, remove_files));
}

Answer DeviceUserAccounts::set_role(const std::string& username, bool administrator) {
    if (auto checked = check_name(username); !checked) return checked;
    return answer_of(device::set_role(username, administrator));
}

Answer DeviceUserAccounts::set_automatic_login(const std::string& username, bool enabled) {
    if (auto checked = check_name(username); !checked) return checked;
    return answer_of(device::set_automatic_login(username, enabled));
}

}  // namespace settings::panes::users
