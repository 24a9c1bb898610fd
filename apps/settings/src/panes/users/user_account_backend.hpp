#pragma once

// How the Users pane changes login accounts. Every backend checks the login name before it acts,
// with the device's own rule, and takes the password only as a wiping secret.

#include <expected>
#include <string>

#include "panes/users/local_users.hpp"
#include "secret/secret_string.hpp"

namespace settings::panes::users {

using Answer = std::expected<void, std::string>;

class UserAccountBackend {
  public:
    virtual ~UserAccountBackend() = default;

    // A Standard account with its password; a refused password leaves no account behind.
    virtual Answer create_user(const std::string& username, const std::string& full_name,
                               const mirn::secret::SecretString& password) = 0;
    virtual Answer delete_user(const LocalUser& user, bool remove_files) = 0;
    virtual Answer set_role(const std::string& username, bool administrator) = 0;
    virtual Answer set_automatic_login(const std::string& username, bool enabled) = 0;
};

// The default: the device's users operations (mirn::os_actions::users).
class DeviceUserAccounts final : public UserAccountBackend {
  public:
    Answer create_user(const std::string& username, const std::string& full_name,
                       const mirn::secret::SecretString& password) override;
    Answer delete_user(const LocalUser& user, bool remove_files) override;
    Answer set_role(const std::string& username, bool administrator) override;
    Answer set_automatic_login(const std::string& username, bool enabled) override;
};

}  // namespace settings::panes::users
