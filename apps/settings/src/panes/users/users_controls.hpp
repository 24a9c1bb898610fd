#pragma once

// The Users page's entries in the control document: the flags its buttons set and the two form
// texts. A flag names its user or identity after the prefix.

#include <string>
#include <string_view>

namespace settings::panes::users {

namespace control {

inline constexpr std::string_view kAdd = "settings.users.add";
inline constexpr std::string_view kCancel = "settings.users.form.cancel";
inline constexpr std::string_view kSave = "settings.users.form.save";
inline constexpr std::string_view kCancelButton = "settings.users.cancel";
inline constexpr std::string_view kSaveButton = "settings.users.save";
inline constexpr std::string_view kFullName = "users.form.full_name";
inline constexpr std::string_view kUsername = "users.form.username";
inline constexpr std::string_view kPassword = "users.form.password";

inline constexpr std::string_view kRole = "settings.users.role.";
inline constexpr std::string_view kAutologin = "settings.users.autologin.";
inline constexpr std::string_view kRemove = "settings.users.remove.";
inline constexpr std::string_view kConfirmRemove = "settings.users.confirm_remove.";
inline constexpr std::string_view kConfirmRemoveKeep = "settings.users.confirm_remove_keep.";
// Backs out of a removal begun: the account stays and "Remove…" shows again.
inline constexpr std::string_view kKeep = "settings.users.keep.";

inline constexpr std::string_view kIdentityActivate = "settings.users.identity.activate.";
inline constexpr std::string_view kIdentityRemove = "settings.users.identity.remove.";
inline constexpr std::string_view kIdentityConfirmRemove =
    "settings.users.identity.confirm_remove.";
inline constexpr std::string_view kIdentityKeep = "settings.users.identity.keep.";
inline constexpr std::string_view kIdentityProtect = "settings.users.identity.protect.";

}  // namespace control

inline std::string control_for(std::string_view prefix, std::string_view name) {
    return std::string(prefix) + std::string(name);
}

}  // namespace settings::panes::users
