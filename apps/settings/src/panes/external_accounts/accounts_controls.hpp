#pragma once

// The External Accounts page's entries in the control document: the flags its buttons set, the
// document keys of its plain text fields, and the ids of its inputs. A row's flag names its
// account after the prefix.

#include <string>
#include <string_view>

#include "accounts/account_kind.hpp"

namespace settings::panes::external_accounts {

namespace control {

inline constexpr std::string_view add = "settings.accounts.add.";
inline constexpr std::string_view edit = "settings.accounts.edit.";
inline constexpr std::string_view reauth = "settings.accounts.reauth.";
inline constexpr std::string_view test = "settings.accounts.test.";
inline constexpr std::string_view remove = "settings.accounts.remove.";

inline constexpr std::string_view form_save = "settings.accounts.form.save";
inline constexpr std::string_view form_cancel = "settings.accounts.form.cancel";
inline constexpr std::string_view reauth_save = "settings.accounts.reauth.save";
inline constexpr std::string_view reauth_cancel = "settings.accounts.reauth.cancel";
inline constexpr std::string_view remove_confirm = "settings.accounts.remove.confirm";
inline constexpr std::string_view remove_cancel = "settings.accounts.remove.cancel";

// The inputs' ids.
inline constexpr std::string_view name_input = "accounts.form.name";
inline constexpr std::string_view identity_input = "accounts.form.identity";
inline constexpr std::string_view username_input = "accounts.form.username";
inline constexpr std::string_view server_input = "accounts.form.server";
inline constexpr std::string_view password_input = "accounts.form.password";
inline constexpr std::string_view reauth_password_input = "accounts.reauth.password";

}  // namespace control

// Where the form's plain texts live in the control document. The login-name field is the
// "Login name" of a mail account and the "Username" of the other kinds.
namespace field {

inline constexpr std::string_view display_name = "accounts.form.name";
inline constexpr std::string_view email = "accounts.form.email";
inline constexpr std::string_view login_name = "accounts.form.login";
inline constexpr std::string_view server = "accounts.form.server";

}  // namespace field

inline std::string control_for(std::string_view prefix, std::string_view name) {
    return std::string(prefix) + std::string(name);
}

inline std::string add_control(settings::accounts::AccountKind kind) {
    return control_for(control::add, settings::accounts::account_kind_id(kind));
}

}  // namespace settings::panes::external_accounts
