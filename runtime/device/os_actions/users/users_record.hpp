#pragma once

// For os_actions/users/users.cpp only: the "users" section of the device document as records.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace mirn::os_actions::users::stored {

struct Account {
    std::string name;
    std::string full_name;
    std::uint32_t uid = 0;
    bool administrator = false;
    bool password_set = false;
};

struct Users {
    std::vector<Account> accounts;
    std::optional<std::string> automatic_login;  // the login name signed in without a password
};

inline auto json_record(std::type_identity<Account>) {
    using namespace mirn::json;
    using A = Account;
    return record<A>("Account", field("name", &A::name), field("full_name", &A::full_name),
                     field("uid", &A::uid), field("administrator", &A::administrator),
                     field("password_set", &A::password_set));
}

inline auto json_record(std::type_identity<Users>) {
    using namespace mirn::json;
    return record<Users>("Users", field("accounts", &Users::accounts),
                         field("automatic_login", &Users::automatic_login));
}

}  // namespace mirn::os_actions::users::stored
