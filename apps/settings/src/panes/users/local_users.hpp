#pragma once

// The device's login accounts as the Users section shows and changes them. They are listed from
// the same users backend that every change goes to, so a listed account is always one a change
// can reach, and an account just made is listed at once.

#include <cstdint>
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

    bool operator==(const LocalUser&) const = default;
};

// The accounts in device order. A failed listing gives an empty list without a message; a failed
// automatic-login reading counts as off. With USER unset no account is the current one.
std::vector<LocalUser> load_local_users();

}  // namespace settings::panes::users
