#pragma once

// The External Accounts page's entries in the control document: the flags its buttons set, the
// document keys of its plain text fields, and the ids of its inputs. A row's flag names its
// account after the prefix.

#include <string>
#include <string_view>

#include "accounts/account_kind.hpp"

namespace settings::panes::external_accounts {

namespace control {

inline constexpr std::string_view kAdd = "settings.accounts.add.";
inline constexpr std::string_view kEdit = "settings.accounts.edit.";
inline constexpr std::string_view kReauth = "settings.accounts.reauth.";
inline constexpr std::string_view kTest = "settings.accounts.test.";
inline constexpr std::string_view kRemove = "settings.accounts.remove.";

inline constexpr std::string_view kFormSave = "settings.accounts.form.save";
inline constexpr std::string_view kFormCancel = "settings.accounts.form.cancel";
inline constexpr std::string_view kReauthSave = "settings.accounts.reauth.save";
inline constexpr std::string_view kReauthCancel = "settings.accounts.reauth.cancel";
inline constexpr std::string_view kRemoveConfirm = "settings.accounts.remove.confirm";
inline constexpr std::string_view kRemoveCancel = "settings.accounts.remove.cancel";

// The inputs' ids.
inline constexpr std::string_view kNameInput = "accounts.form.name";
inline constexpr std::string_view kIdentityInput = "accounts.form.identity";
inline constexpr std::string_view kUsernameInput = "accounts.form.username";
inline constexpr std::string_view kServerInput = "accounts.form.server";
inline constexpr std::string_view kPasswordInput = "accounts.form.password";
inline constexpr std::string_view kReauthPasswordInput = "accounts.reauth.password";

}  // namespace control

// Where the form's plain texts live in the control document. The login-name field is the
// "Login name" of a mail account and the "Username" of the other kinds.
namespace field {

inline constexpr std::string_view kDisplayName = "accounts.form.name";
inline constexpr std::string_view kEmail = "accounts.form.email";
inline constexpr std::string_view kLoginName = "accounts.form.login";
inline constexpr std::string_view kServer = "accounts.form.server";

}  // namespace field

inline std::string control_for(std::string_view prefix, std::string_view name) {
    return std::string(prefix) + std::string(name);
}

inline std::string add_control(settings::accounts::AccountKind kind) {
    return control_for(control::kAdd, settings::accounts::account_kind_id(kind));
}

}  // namespace settings::panes::external_accounts
