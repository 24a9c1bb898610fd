#pragma once

// For users_backend.cpp only: the users operations on the simulated device document (users.cpp),
// filled into the backend table.

#include "os_actions/users/users_backend.hpp"

namespace mirn::os_actions::users::simulated {

void fill(Backend& slots);

}  // namespace mirn::os_actions::users::simulated
