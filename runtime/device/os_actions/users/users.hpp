#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "os_actions/error.hpp"
#include "secret/secret_string.hpp"

// Login accounts of the device. The device keeps whether an account has a password, never the
// password.
namespace mirn::os_actions::users {

struct UserAccount {
    std::string name;
    std::string full_name;
    std::uint32_t uid = 0;
    bool administrator = false;
    bool password_set = false;
};

// Whether the device accepts `name` as a login name: up to 32 lower-case letters, digits, '-' or
// '_', starting with a letter or '_'. Every backend checks it before it acts on a name.
bool valid_login_name(std::string_view name);
// The refusal of a name that is not a login name.
std::string invalid_login_name_text(std::string_view name);
// Refuses a password shorter than 10 characters, as `set_password` does; a new account's password
// is checked before the account is made, so that no prompt is raised for a change refused anyway.
std::expected<void, Error> check_password(const mirn::secret::SecretString& password);

std::expected<std::vector<UserAccount>, Error> list_users();
// The files `list_users` reads, which a page showing the accounts follows: the machine's passwd
// and group files (those of MIRN_USER_DATABASE_DIR when set), or the simulated device's document.
std::vector<std::filesystem::path> account_files();
// A new account with the next free uid from 1000; the name must be a valid login name.
std::expected<void, Error> create_user(const std::string& name, const std::string& full_name,
                                       bool administrator);
// At least 10 characters.
std::expected<void, Error> set_password(const std::string& name,
                                        const mirn::secret::SecretString& password);
// `uid` guards against removing an account that was replaced since it was listed. The account
// signed in now and the last administrator cannot be removed.
std::expected<void, Error> delete_user(const std::string& name, std::uint32_t uid,
                                       bool remove_files);
// The last administrator keeps the role.
std::expected<void, Error> set_role(const std::string& name, bool administrator);
std::expected<bool, Error> automatic_login(const std::string& name);
// At most one account logs in automatically; enabling it for one disables it for the others.
std::expected<void, Error> set_automatic_login(const std::string& name, bool enabled);

}  // namespace mirn::os_actions::users
