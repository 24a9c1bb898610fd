#pragma once

// For the implementation files of os_actions only: the users operations on the simulated device
// document, used when MIRN_DEVICE_STATE names one (tests, benchmarks, the demo).

#include "os_actions/users/users.hpp"

namespace mirn::os_actions::users::simulated {

std::expected<std::vector<UserAccount>, Error> list_users();
std::expected<void, Error> create_user(const std::string& name, const std::string& full_name,
                                       bool administrator);
std::expected<void, Error> set_password(const std::string& name,
                                        const mirn::secret::SecretString& password);
std::expected<void, Error> delete_user(const std::string& name, std::uint32_t uid,
                                       bool remove_files);
std::expected<void, Error> set_role(const std::string& name, bool administrator);
std::expected<bool, Error> automatic_login(const std::string& name);
std::expected<void, Error> set_automatic_login(const std::string& name, bool enabled);

}  // namespace mirn::os_actions::users::simulated
