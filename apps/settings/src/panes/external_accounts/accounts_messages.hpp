/*
 * Holds the fixed texts the pane writes into its form, credential and removal message lines. These
 * cover progress while a check runs, the answers given when a worker job ended with no result,
 * refusals of an incomplete or invalid draft, and the save operation's name.
 */
#pragma once

// The texts the External Accounts pane shows for its forms, checks and changes.

#include <string_view>

namespace settings::panes::external_accounts::msg {

// Shown from the moment Save starts the check until that check or the save that follows it
// answers.
inline constexpr std::string_view kCheckingAccount = "Checking the account before saving\u2026";
inline constexpr std::string_view kCheckingCredential = "Checking the replacement credential\u2026";
inline constexpr std::string_view kAccountCheckStopped = "account check stopped unexpectedly";
inline constexpr std::string_view kCredentialCheckStopped = "credential check stopped unexpectedly";
// A worker that saved or removed ended without an answer.
inline constexpr std::string_view kSaveStopped = "account save stopped unexpectedly";
inline constexpr std::string_view kCredentialSaveStopped = "credential save stopped unexpectedly";
inline constexpr std::string_view kRemovalStopped = "account removal stopped unexpectedly";
inline constexpr std::string_view kCheckTimedOut = "connection check timed out";
// The check passed, but its pending draft was dropped meanwhile, so nothing is saved.
inline constexpr std::string_view kNoPendingDraft = "account check result had no pending draft";
inline constexpr std::string_view kNoPendingCredential =
    "credential check result had no pending draft";
// Shown when the typed credential is empty after its white space is trimmed.
inline constexpr std::string_view kEnterPassword = "enter a password or app password";
// Shown when the store reads, but the id is no longer in it.
inline constexpr std::string_view kAccountGone = "account no longer exists";

// Draft checks.
inline constexpr std::string_view kEnterDisplayName = "enter a display name";
inline constexpr std::string_view kEnterEmail = "enter an email address";
inline constexpr std::string_view kEnterUsername = "enter a username";
inline constexpr std::string_view kInvalidEmail = "enter a valid email address";
inline constexpr std::string_view kInvalidServer = "enter a valid server URL";
inline constexpr std::string_view kHttpsOnly =
    "use an HTTPS server URL (localhost HTTP is allowed in development)";
inline constexpr std::string_view kUrlCredentials = "remove credentials from the server URL";
inline constexpr std::string_view kTypeChanged =
    "account type changed; refresh Settings and try again";
inline constexpr std::string_view kAlreadyConfigured = "this account is already configured";
inline constexpr std::string_view kMailSettingsFailed = "could not prepare email settings";
inline constexpr std::string_view kNoSavedCredential =
    "this account has no saved credential; enter one";

// Saving.
inline constexpr std::string_view kSaveOperation = "account save";

}  // namespace settings::panes::external_accounts::msg
