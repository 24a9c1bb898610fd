/*
 * Keeps the device's user accounts in the stored "users" section. Every change goes through
 * change_users, which passes the loaded Users record to a lambda and saves the record only when
 * that lambda succeeds; reads go through read_section. Checks that need no record, such as name
 * shape, full-name characters, password length and the signed-in user, run before the record is
 * opened. Within the record, accounts are matched by exact name, new uids grow past the highest
 * one, the last administrator is kept, and deleting an account clears its automatic login.
 */
#include "os_actions/users.hpp"

#include <algorithm>
#include <cstdlib>

#include "os_actions/device_access.hpp"
#include "os_actions/users_record.hpp"

namespace os_actions::users {
namespace {

using detail::fail;
using stored::Account;
using stored::Users;

constexpr std::string_view kSection = "users";

// Minimum password length in characters; the message in set_password repeats the number 10 as
// text, so the two must change together.
constexpr std::size_t min_password = 10;

// The error every lookup returns for a name that has no account.
std::unexpected<Error> unknown(const std::string& name) {
    return fail(ErrorKind::NotFound, "user \"" + name + "\" does not exist");
}

// Counts the accounts whose administrator flag is set; delete_user and set_role use a count of 1
// to refuse removing or demoting the last one.
std::size_t administrators(const std::vector<Account>& accounts) {
    return static_cast<std::size_t>(std::ranges::count_if(accounts, &Account::administrator));
}

// Exact name match; the pointer refers into users.accounts and is valid only until that vector is
// changed.
Account* find_account(Users& users, const std::string& name) {
    const auto found = std::ranges::find(users.accounts, name, &Account::name);
    return found == users.accounts.end() ? nullptr : &*found;
}

// Runs `fn(users) -> expected<void>` on the users section and saves it when that succeeds.
template <class F>
std::expected<void, Error> change_users(F&& fn) {
    return detail::change_record<Users>(kSection, std::forward<F>(fn));
}

// Uses the USER environment variable; when USER is unset, nobody counts as signed in, so
// delete_user is not refused on this ground.
bool signed_in(const std::string& name) {
    const char* user = std::getenv("USER");
    return user != nullptr && name == user;
}

}  // namespace

// The first character must be a lower-case letter or '_'; later ones may also be digits or '-'.
// For example "_svc-1" passes, while "1abc" and "Bob" fail.
bool valid_login_name(std::string_view name) {
    // Empty names are rejected here, before front() is read, and so are names over 32 bytes.
    if (name.empty() || name.size() > 32) return false;
    const auto lower = [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; };
    if (!lower(name.front())) return false;
    return std::all_of(name.begin(), name.end(),
                       [&](char c) { return lower(c) || (c >= '0' && c <= '9') || c == '-'; });
}

std::string invalid_login_name_text(std::string_view name) {
    return "\"" + std::string(name) +
           "\" is not a valid user name: use up to 32 lower-case letters, digits, '-' or '_', "
           "starting with a letter";
}

std::expected<std::vector<UserAccount>, Error> list_users() {
    return detail::read_section<Users>(
        kSection, [](const Users& users) -> std::expected<std::vector<UserAccount>, Error> {
            std::vector<UserAccount> list;
            for (const Account& a : users.accounts) {
                list.push_back(
                    UserAccount{a.name, a.full_name, a.uid, a.administrator, a.password_set});
            }
            return list;
        });
}

std::expected<void, Error> create_user(const std::string& name, const std::string& full_name,
                                       bool administrator) {
    if (!valid_login_name(name)) {
        return fail(ErrorKind::Invalid, invalid_login_name_text(name));
    }
    if (full_name.find_first_of(":\n") != std::string::npos) {
        return fail(ErrorKind::Invalid, "a full name cannot contain ':' or a line break");
    }
    return change_users([&](Users& users) -> std::expected<void, Error> {
        if (find_account(users, name) != nullptr) {
            return fail(ErrorKind::Conflict, "user \"" + name + "\" already exists");
        }
        // The new uid is at least 1000 and one above the highest existing uid. With accounts at
        // 1000 and 1005 it becomes 1006; with no accounts it is 1000.
        std::uint32_t uid = 1000;
        for (const Account& a : users.accounts) uid = std::max(uid, a.uid + 1);
        // An empty full name is stored as the login name. A new account starts with password_set
        // false.
        users.accounts.push_back(
            Account{name, full_name.empty() ? name : full_name, uid, administrator, false});
        return {};
    });
}

std::expected<void, Error> set_password(const std::string& name,
                                        const mirn::secret::SecretString& password) {
    // Length is checked before the record is opened. Only the password_set flag is written below;
    // this code stores no password text in the record.
    if (password.size() < min_password) {
        return fail(ErrorKind::Invalid, "the password must be at least 10 characters");
    }
    return change_users([&](Users& users) -> std::expected<void, Error> {
        Account* account = find_account(users, name);
        if (account == nullptr) return unknown(name);
        account->password_set = true;
        return {};
    });
}

std::expected<void, Error> delete_user(const std::string& name, std::uint32_t uid,
                                       bool /*remove_files*/) {
    // Checked before the record is opened, so the signed-in user is refused even when the name
    // does not exist.
    if (signed_in(name)) return fail(ErrorKind::Conflict, "the signed-in user cannot be removed");
    return change_users([&](Users& users) -> std::expected<void, Error> {
        const auto it = std::ranges::find(users.accounts, name, &Account::name);
        if (it == users.accounts.end()) return unknown(name);
        // The caller's uid must still match. A name that was deleted and created again with
        // another uid since the caller listed the accounts is left in place.
        if (it->uid != uid) {
            return fail(ErrorKind::Conflict,
                        "user \"" + name + "\" changed; refresh and try again");
        }
        if (it->administrator && administrators(users.accounts) == 1) {
            return fail(ErrorKind::Conflict, "the last administrator cannot be removed");
        }
        users.accounts.erase(it);
        // Clears automatic login so that it does not name a removed account.
        if (users.automatic_login == name) users.automatic_login.reset();
        return {};
    });
}

std::expected<void, Error> set_role(const std::string& name, bool administrator) {
    return change_users([&](Users& users) -> std::expected<void, Error> {
        Account* account = find_account(users, name);
        if (account == nullptr) return unknown(name);
        // Only demoting the last administrator is refused. Promoting an account, or setting the
        // role it already has, always passes.
        if (!administrator && account->administrator && administrators(users.accounts) == 1) {
            return fail(ErrorKind::Conflict, "at least one administrator must remain");
        }
        account->administrator = administrator;
        return {};
    });
}

std::expected<bool, Error> automatic_login(const std::string& name) {
    return detail::read_section<Users>(
        kSection, [&](const Users& users) -> std::expected<bool, Error> {
            // An unknown name is an error, not false, so the caller can tell "no such user" apart
            // from "not enabled".
            if (std::ranges::find(users.accounts, name, &Account::name) == users.accounts.end()) {
                return unknown(name);
            }
            return users.automatic_login == name;
        });
}

std::expected<void, Error> set_automatic_login(const std::string& name, bool enabled) {
    return change_users([&](Users& users) -> std::expected<void, Error> {
        if (find_account(users, name) == nullptr) return unknown(name);
        // Enabling replaces whichever account held automatic login. Disabling clears it only when
        // this account held it and leaves another holder unchanged.
        if (enabled) {
            users.automatic_login = name;
        } else if (users.automatic_login == name) {
            users.automatic_login.reset();
        }
        return {};
    });
}

}  // namespace os_actions::users
