#pragma once

#include <string>

namespace os_actions::detail {

// A fresh random UUID in its lower-case text form, for a new connection profile.
std::string new_profile_uuid();

}  // namespace os_actions::detail
