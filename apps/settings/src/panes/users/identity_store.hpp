#pragma once

// The identity changes the Users pane makes, over one identity folder.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "identities/identities.hpp"
#include "panes/users/user_account_backend.hpp"

namespace settings::panes::users {

using mirn::identities::IdentityEntry;

class IdentityStore {
  public:
    explicit IdentityStore(std::filesystem::path dir) : dir_(std::move(dir)) {}

    const std::filesystem::path& dir() const { return dir_; }
    Answer set_active_identity(const std::string& id) const;
    Answer remove_identity(const std::string& id) const;
    Answer secure_identity(const std::string& id) const;

  private:
    std::filesystem::path dir_;
};

// The identities of `dir`, or why they could not be read.
std::expected<std::vector<IdentityEntry>, std::string> listed_identities(
    const std::filesystem::path& dir);

}  // namespace settings::panes::users
