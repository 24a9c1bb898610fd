#pragma once

// The device's login accounts as the Users section shows and changes them. They are listed from
// the same users backend that every change goes to, so a listed account is always one a change
// can reach, and an account just made is listed at once.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes::users {

struct LocalUser {
    std::string username{};
    std::string full_name{};
    std::uint32_t uid = 0;
    bool administrator = false;
    bool current = false;  // the signed-in user, named by USER
    bool automatic_login = false;
    // The accounts service runs but could not tell about this account, in practice because it
    // cannot look it up by name; every change to it starts with that same lookup, so none is
    // offered.
    bool unknown_to_service = false;
    // Automatic login was not read for this account (the files alone were listed, or the service
    // could not tell): it reads as off, which nobody said, so no change of it is offered.
    bool automatic_login_unread = false;

    bool operator==(const LocalUser&) const = default;
};

// The accounts in device order. A failed listing gives an empty list without a message; a failed
// automatic-login reading counts as off. With USER unset no account is the current one. On the
// machine each automatic-login reading asks AccountsService: call it on a worker.
std::vector<LocalUser> load_local_users();

// The same, with why the automatic-login marks could not be read (the first failure), for the
// page that says so.
struct LocalUsersReading {
    std::vector<LocalUser> users;
    // Why the accounts could not be listed at all (`users` is then empty); none when they were.
    std::optional<std::string> list_failure;
    std::optional<std::string> failure;
};
LocalUsersReading read_local_users();

// The same list without asking about automatic login (every account reads off): only files are
// read, so the UI thread may show it while load_local_users runs on a worker.
std::vector<LocalUser> list_local_users();
// The same, or why the accounts could not be listed.
std::expected<std::vector<LocalUser>, std::string> read_local_user_list();

}  // namespace settings::panes::users
