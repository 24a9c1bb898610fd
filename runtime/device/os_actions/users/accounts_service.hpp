#pragma once

// For users_backend.cpp only: the users operations on the machine (accounts_service.cpp), filled
// into the backend table. The accounts are read from the passwd and group files; every change goes
// through AccountsService on the system bus, which asks the person for authorisation itself where
// it needs it.

#include "os_actions/users/users_backend.hpp"

namespace mirn::os_actions::users::system {

void fill(Backend& slots);

}  // namespace mirn::os_actions::users::system
