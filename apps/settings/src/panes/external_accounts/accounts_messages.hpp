#pragma once

// The texts the External Accounts pane shows for its forms, checks and changes.

#include <string_view>

namespace settings::panes::external_accounts::msg {

inline constexpr std::string_view checking_account = "Checking the account before saving\u2026";
inline constexpr std::string_view checking_credential = "Checking the replacement credential\u2026";
inline constexpr std::string_view account_check_stopped = "account check stopped unexpectedly";
inline constexpr std::string_view credential_check_stopped = "credential check stopped unexpectedly";
inline constexpr std::string_view check_timed_out = "connection check timed out";
inline constexpr std::string_view no_pending_draft = "account check result had no pending draft";
inline constexpr std::string_view no_pending_credential =
    "credential check result had no pending draft";
inline constexpr std::string_view enter_password = "enter a password or app password";
inline constexpr std::string_view account_gone = "account no longer exists";

// Draft checks.
inline constexpr std::string_view enter_display_name = "enter a display name";
inline constexpr std::string_view enter_email = "enter an email address";
inline constexpr std::string_view enter_username = "enter a username";
inline constexpr std::string_view invalid_email = "enter a valid email address";
inline constexpr std::string_view invalid_server = "enter a valid server URL";
inline constexpr std::string_view https_only =
    "use an HTTPS server URL (localhost HTTP is allowed in development)";
inline constexpr std::string_view url_credentials = "remove credentials from the server URL";
inline constexpr std::string_view type_changed =
    "account type changed; refresh Settings and try again";
inline constexpr std::string_view already_configured = "this account is already configured";
inline constexpr std::string_view mail_settings_failed = "could not prepare email settings";
inline constexpr std::string_view no_saved_credential =
    "this account has no saved credential; enter one";

// Saving.
inline constexpr std::string_view save_operation = "account save";

}  // namespace settings::panes::external_accounts::msg
