#pragma once

// For the implementation files of os_actions, their tests and benchmarks: the users operations as a
// table of slots. The system backend and the simulated device each fill one table;
// users_backend.cpp chooses one of them for the process, and every operation of
// users.hpp calls through it.

#include "os_actions/device_backend.hpp"
#include "os_actions/users/users.hpp"

namespace mirn::os_actions::users {

struct Backend {
    decltype(&users::list_users) list_users = nullptr;
    decltype(&users::account_files) account_files = nullptr;
    decltype(&users::create_user) create_user = nullptr;
    decltype(&users::set_password) set_password = nullptr;
    decltype(&users::delete_user) delete_user = nullptr;
    decltype(&users::set_role) set_role = nullptr;
    decltype(&users::automatic_login) automatic_login = nullptr;
    decltype(&users::set_automatic_login) set_automatic_login = nullptr;
};

// The table of the device this process changes, or of the one named.
const Backend& backend(Device device = Device::chosen);

}  // namespace mirn::os_actions::users
