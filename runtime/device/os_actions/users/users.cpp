/*
 * Keeps the accounts of the simulated device in the "users" section of its document: reads go
 * through detail::read_section, and each change edits a Users record inside change_users. The
 * rules the real machine has are kept here too: a uid check before deleting, and a refusal to lose
 * the last administrator. A change that fails returns its error and saves nothing. fill puts these
 * functions into the backend table and gives the device's state file as the one file accounts live
 * in.
 */
#include <algorithm>

#include "os_actions/device_access.hpp"
#include "os_actions/users/users_record.hpp"
#include "os_actions/users/users_simulated.hpp"
#include "sim_device/state_path.hpp"

// The users operations on the simulated device: the "users" section of its document. The
// input checks are made before these are called (users_backend.cpp).
namespace mirn::os_actions::users::simulated {
namespace {

using detail::fail;
using stored::Account;
using stored::Users;

constexpr std::string_view kSection = "users";

std::unexpected<Error> unknown(const std::string& name) {
    return fail(ErrorKind::NotFound, "user \"" + name + "\" does not exist");
}

// Counted afresh on each call, so it always reflects the record as edited so far within the
// current change.
std::size_t administrators(const std::vector<Account>& accounts) {
    return static_cast<std::size_t>(std::ranges::count_if(accounts, &Account::administrator));
}

// Points into users.accounts, so it is only good until the vector is next added to or erased from.
Account* find_account(Users& users, const std::string& name) {
    const auto found = std::ranges::find(users.accounts, name, &Account::name);
    return found == users.accounts.end() ? nullptr : &*found;
}

// Runs `fn(users) -> expected<void>` on the users section and saves it when that succeeds.
template <class F>
std::expected<void, Error> change_users(F&& fn) {
    return detail::change_record<Users>(kSection, std::forward<F>(fn));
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
    return change_users([&](Users& users) -> std::expected<void, Error> {
        if (find_account(users, name) != nullptr) {
            return fail(ErrorKind::Conflict, "user \"" + name + "\" already exists");
        }
        // The new uid is one above the highest in use and never below 1000: with uids 1000 and
        // 1003 it is 1004, and with no accounts it is 1000. An empty full name falls back to the
        // login name.
        std::uint32_t uid = 1000;
        for (const Account& a : users.accounts) uid = std::max(uid, a.uid + 1);
        users.accounts.push_back(
            Account{name, full_name.empty() ? name : full_name, uid, administrator, false});
        return {};
    });
}

// The simulated device keeps only that a password is set, never the password.
std::expected<void, Error> set_password(const std::string& name,
                                        const mirn::secret::SecretString& /*password*/) {
    return change_users([&](Users& users) -> std::expected<void, Error> {
        Account* account = find_account(users, name);
        if (account == nullptr) return unknown(name);
        // Only this flag changes; the password itself goes nowhere.
        account->password_set = true;
        return {};
    });
}

std::expected<void, Error> delete_user(const std::string& name, std::uint32_t uid,
                                       bool /*remove_files*/) {
    return change_users([&](Users& users) -> std::expected<void, Error> {
        const auto it = std::ranges::find(users.accounts, name, &Account::name);
        if (it == users.accounts.end()) return unknown(name);
        // The caller passes the uid it last listed, so an account deleted and made again under the
        // same name is not removed by mistake.
        if (it->uid != uid) {
            return fail(ErrorKind::Conflict,
                        "user \"" + name + "\" changed; refresh and try again");
        }
        // Checked before erasing: a sole administrator with count 1 is refused, while a second one
        // may go.
        if (it->administrator && administrators(users.accounts) == 1) {
            return fail(ErrorKind::Conflict, "the last administrator cannot be removed");
        }
        users.accounts.erase(it);
        // Otherwise automatic login would keep naming an account that no longer exists.
        if (users.automatic_login == name) users.automatic_login.reset();
        return {};
    });
}

std::expected<void, Error> set_role(const std::string& name, bool administrator) {
    return change_users([&](Users& users) -> std::expected<void, Error> {
        Account* account = find_account(users, name);
        if (account == nullptr) return unknown(name);
        // Only demoting the one remaining administrator is refused; promoting, or setting the role
        // an account already has, always goes through.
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
            if (std::ranges::find(users.accounts, name, &Account::name) == users.accounts.end()) {
                return unknown(name);
            }
            // An absent automatic login compares unequal, so every existing user reads false.
            return users.automatic_login == name;
        });
}

std::expected<void, Error> set_automatic_login(const std::string& name, bool enabled) {
    return change_users([&](Users& users) -> std::expected<void, Error> {
        if (find_account(users, name) == nullptr) return unknown(name);
        if (enabled) {
            users.automatic_login = name;
        } else if (users.automatic_login == name) {
            users.automatic_login.reset();
        }
        return {};
    });
}

}  // namespace

void fill(Backend& slots) {
    slots.list_users = list_users;
    // Every account lives in the device's one state file, so that single path is what is reported.
    slots.account_files = [] {
        return std::vector<std::filesystem::path>{mirn::sim_device::state_path()};
    };
    slots.create_user = create_user;
    slots.set_password = set_password;
    slots.delete_user = delete_user;
    slots.set_role = set_role;
    slots.automatic_login = automatic_login;
    slots.set_automatic_login = set_automatic_login;
}

}  // namespace mirn::os_actions::users::simulated
