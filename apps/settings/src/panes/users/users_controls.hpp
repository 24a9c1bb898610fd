#pragma once

// The Users page's entries in the control document: the flags its buttons set and the two form
// texts. A flag names its user or identity after the prefix.

#include <string>
#include <string_view>

namespace settings::panes::users {

namespace control {

inline constexpr std::string_view add = "settings.users.add";
inline constexpr std::string_view cancel = "settings.users.form.cancel";
inline constexpr std::string_view save = "settings.users.form.save";
inline constexpr std::string_view cancel_button = "settings.users.cancel";
inline constexpr std::string_view save_button = "settings.users.save";
inline constexpr std::string_view full_name = "users.form.full_name";
inline constexpr std::string_view username = "users.form.username";
inline constexpr std::string_view password = "users.form.password";

inline constexpr std::string_view role = "settings.users.role.";
inline constexpr std::string_view autologin = "settings.users.autologin.";
inline constexpr std::string_view remove = "settings.users.remove.";
inline constexpr std::string_view confirm_remove = "settings.users.confirm_remove.";
inline constexpr std::string_view confirm_remove_keep = "settings.users.confirm_remove_keep.";

inline constexpr std::string_view identity_activate = "settings.users.identity.activate.";
inline constexpr std::string_view identity_remove = "settings.users.identity.remove.";
inline constexpr std::string_view identity_confirm_remove =
    "settings.users.identity.confirm_remove.";
inline constexpr std::string_view identity_protect = "settings.users.identity.protect.";

}  // namespace control

inline std::string control_for(std::string_view prefix, std::string_view name) {
    return std::string(prefix) + std::string(name);
}

}  // namespace settings::panes::users
