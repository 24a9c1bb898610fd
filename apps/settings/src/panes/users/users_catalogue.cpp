/*
 * Turns the last known account list into automation items, each carrying up to four actions whose
 * operation travels under the user-operation command. users_catalogue reads only the cached
 * listing, so it never waits on the service. add_users_catalogue caps and filters the list, and
 * user_item decides which actions each account gets.
 */
#include "panes/users/users_catalogue.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "panes/users/user_listing.hpp"
#include "payloads/operation_commands.hpp"
#include "resources/spec_builders.hpp"

namespace settings::panes::users {
namespace {

namespace ma = mirn::actions;
namespace op = actions::user;
using actions::UserOperation;

// Every action carries the same three tags and the same command; only id, label and operation
// differ.
auto user_action(std::string_view id, std::string_view label, const UserOperation& operation) {
    return actions::operation_spec(std::string(id), std::string(label),
                                   actions::command::kUserOperation, operation,
                                   {"device-local", "users", "live-account"});
}

}  // namespace

// As on the page: an account the service cannot look up offers no change, since each would
// only fail, and an automatic-login mark nobody read is offered neither way.
ma::Resource user_item(const LocalUser& user) {
    const std::string& name = user.username;
    ma::Resource item(std::string(kUserItemPrefix) + name, std::string(kUserItemKind),
                      user.full_name);
    // Such an item is still listed, just with no actions.
    if (user.unknown_to_service) return item;
    // Each toggle offers the opposite of the present state: an administrator is offered standard,
    // a standard user administrator.
    item = std::move(item).with_action(
        user_action("set-admin", user.administrator ? "Make standard user" : "Make administrator",
                    op::SetAdmin{name, !user.administrator}));
    if (!user.automatic_login_unread) {
        item = std::move(item).with_action(user_action(
            "set-autologin",
            user.automatic_login ? "Disable automatic login" : "Enable automatic login",
            op::SetAutologin{name, !user.automatic_login}));
    }
    return std::move(item)
        .with_action(
            user_action("remove-keep-files", "Remove account, keep files", op::Remove{name, false}))
        .with_action(
            user_action("remove-files", "Remove account and files", op::Remove{name, true}));
}

void add_users_catalogue(ma::Resource& resource, std::span<const LocalUser> users) {
    // The cap counts the skipped signed-in user too: with 300 accounts only the first 256 are
    // looked at, giving 255 items when the current user is among them.
    for (const LocalUser& user : users.first(std::min(users.size(), kMaxUserEntries))) {
        if (user.current) continue;
        resource = std::move(resource).with_child(user_item(user));
    }
}

void users_catalogue(ma::Resource& resource, const actions::CatalogueInputs&) {
    // Before the first answer the section offers no items.
    const std::vector<LocalUser> users =
        user_listing().current().value_or(std::vector<LocalUser>{});
    add_users_catalogue(resource, users);
}

}  // namespace settings::panes::users
