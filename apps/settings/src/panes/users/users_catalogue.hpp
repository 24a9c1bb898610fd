#pragma once

// What the Users section offers to automation: one item per login account other than the
// signed-in one, each with its role, automatic-login and two removal actions, carried by
// "settings.user-operation" to the executor and on to the Users pane. No widgets here.

#include <cstddef>
#include <span>
#include <string_view>

#include "actions/resource.hpp"
#include "panes/users/local_users.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::users {

inline constexpr std::string_view kUserItemPrefix = "settings.user:";
inline constexpr std::string_view kUserItemKind = "settings.user";
// How many entries of the list are looked at, the signed-in user among them.
inline constexpr std::size_t kMaxUserEntries = 256;

// The item of one account with its four actions.
mirn::actions::Resource user_item(const LocalUser& user);

// Adds the items of `users` to the section's resource.
void add_users_catalogue(mirn::actions::Resource& resource, std::span<const LocalUser> users);

// The section's catalogue for the pane table, over the last known user listing; never asks
// AccountsService on the calling thread.
void users_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs& inputs);

}  // namespace settings::panes::users
