#pragma once

// What the Users page shows: the login accounts, the signing identities, the pending removals,
// the add form and the last failure.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "panes/users/identity_store.hpp"
#include "panes/users/local_users.hpp"

namespace settings::panes::users {

// Where the page says its message: under the card whose control was pressed, so that nothing
// above that control moves for it; at the top for a change automation asked for.
enum class MessagePlace : std::uint8_t { page, form, accounts, identities };

struct UsersState {
    std::vector<LocalUser> users;
    std::vector<IdentityEntry> identities;
    // Why the identity folder could not be read: the page then lists no identity and says why,
    // rather than that there is none.
    std::optional<std::string> identities_unread;
    std::optional<std::filesystem::path> identity_dir;
    std::optional<std::string> pending_user_removal;
    std::optional<std::string> pending_identity_removal;
    // The last failure, until the next change replaces it.
    std::optional<std::string> message;
    MessagePlace message_place = MessagePlace::page;
    // Why the last reading could not list the accounts at all; the page then shows no list,
    // rather than an empty one.
    std::optional<std::string> accounts_unread;
    // Why the last reading of the accounts could not tell which one logs in automatically.
    std::optional<std::string> reading_failure;
    // The account whose row's press brought the message, which then stands in that row; for a
    // message of the identities, the identity under whose row it stands.
    std::optional<std::string> message_user;
    // The message says what a row's press came to, not why it failed: with no row to stand in
    // (the last account removed), it stands at the foot of the list, where the row stood.
    bool message_done = false;
    bool form_open = false;

    bool operator==(const UsersState&) const = default;
};

}  // namespace settings::panes::users
