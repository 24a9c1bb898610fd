/*
 * Holds the fixed texts a connection check gives back for a person to read, grouped by the step
 * they belong to: the account's saved data, the IMAP exchange and the DAV request. The entries
 * ending in Format carry {} placeholders for fmt-style formatting. The count and order of their
 * arguments must match the comment above each one.
 */
#pragma once

#include <string_view>

// The texts a connection check answers, for the person to read.
namespace settings::account_probe::messages {

// Account and credential checks before any network use.
inline constexpr std::string_view kUnsupportedAccountType = "unsupported account type";
// Account field checks. Each text names the saved field that is absent.
inline constexpr std::string_view kNoImapServer = "account has no IMAP server";
inline constexpr std::string_view kNoImapLogin = "account has no IMAP login name";
inline constexpr std::string_view kNoSavedPassword = "account has no saved password";
// login_text.cpp's check_login_text returns this text when a login or secret holds a control
// character.
inline constexpr std::string_view kLoginControlCharacters =
    "login contains unsupported control characters";
inline constexpr std::string_view kNoServerUrl = "account has no server URL";
inline constexpr std::string_view kInvalidServerUrl = "account has an invalid server URL";
// This text, and the two URL texts below it, concern a URL's scheme and its embedded user
// information rather than its absence.
inline constexpr std::string_view kHttpsRequired = "refusing to send a credential without HTTPS";
inline constexpr std::string_view kCredentialsInUrl = "server URL must not contain credentials";
inline constexpr std::string_view kNoUsername = "account has no username";

// IMAP.
inline constexpr std::string_view kTlsSetupFailed =
    "could not initialize secure protocol versions";
inline constexpr std::string_view kInvalidImapServerName = "invalid IMAP server name";
inline constexpr std::string_view kImapProbeStartFailed = "could not start the IMAP probe";
// Name resolution has three separate outcomes: a timeout, a failure, and an answer that held no
// address.
inline constexpr std::string_view kResolutionTimedOut = "server name resolution timed out";
inline constexpr std::string_view kResolutionFailed = "server name could not be resolved";
inline constexpr std::string_view kResolutionEmpty = "server name returned no address";
// "could not reach {host}:{port}: {reason}"
inline constexpr std::string_view kUnreachableFormat = "could not reach {}:{}: {}";
inline constexpr std::string_view kImapNoAnswer = "IMAP server did not answer before the timeout";
inline constexpr std::string_view kTlsHandshakeFailed =
    "could not establish the secure IMAP connection";
inline constexpr std::string_view kGreetingTimedOut = "IMAP server response timed out";
// The connection ended while the check was still waiting for a line.
inline constexpr std::string_view kImapClosed = "IMAP server closed the connection unexpectedly";
inline constexpr std::string_view kInvalidGreeting = "server did not provide a valid IMAP greeting";
inline constexpr std::string_view kImapRejected = "IMAP server rejected the saved credential";
// The one IMAP success text; every other IMAP entry is a failure.
inline constexpr std::string_view kImapSucceeded = "IMAP sign-in succeeded";

// DAV.
inline constexpr std::string_view kHttpClientFailed =
    "could not initialize the secure HTTP client";
// "connection failed: {transport error}"
inline constexpr std::string_view kConnectionFailedFormat = "connection failed: {}";
inline constexpr std::string_view kDavSucceeded = "Server accepted the signed-in DAV request";
inline constexpr std::string_view kDavRejected = "server rejected the saved credential";
// "server returned HTTP {status}"
inline constexpr std::string_view kHttpStatusFormat = "server returned HTTP {}";

}  // namespace settings::account_probe::messages
