#pragma once

#include <string_view>

// The texts a connection check answers, for the person to read.
namespace settings::account_probe::messages {

// Account and credential checks before any network use.
inline constexpr std::string_view unsupported_account_type = "unsupported account type";
inline constexpr std::string_view no_imap_server = "account has no IMAP server";
inline constexpr std::string_view no_imap_login = "account has no IMAP login name";
inline constexpr std::string_view no_saved_password = "account has no saved password";
inline constexpr std::string_view login_control_characters =
    "login contains unsupported control characters";
inline constexpr std::string_view no_server_url = "account has no server URL";
inline constexpr std::string_view invalid_server_url = "account has an invalid server URL";
inline constexpr std::string_view https_required = "refusing to send a credential without HTTPS";
inline constexpr std::string_view credentials_in_url = "server URL must not contain credentials";
inline constexpr std::string_view no_username = "account has no username";

// IMAP.
inline constexpr std::string_view tls_setup_failed =
    "could not initialize secure protocol versions";
inline constexpr std::string_view invalid_imap_server_name = "invalid IMAP server name";
inline constexpr std::string_view imap_probe_start_failed = "could not start the IMAP probe";
inline constexpr std::string_view resolution_timed_out = "server name resolution timed out";
inline constexpr std::string_view resolution_failed = "server name could not be resolved";
inline constexpr std::string_view resolution_empty = "server name returned no address";
// "could not reach {host}:{port}: {reason}"
inline constexpr std::string_view unreachable_format = "could not reach {}:{}: {}";
inline constexpr std::string_view imap_no_answer = "IMAP server did not answer before the timeout";
inline constexpr std::string_view tls_handshake_failed =
    "could not establish the secure IMAP connection";
inline constexpr std::string_view greeting_timed_out = "IMAP server response timed out";
inline constexpr std::string_view imap_closed = "IMAP server closed the connection unexpectedly";
inline constexpr std::string_view invalid_greeting = "server did not provide a valid IMAP greeting";
inline constexpr std::string_view imap_rejected = "IMAP server rejected the saved credential";
inline constexpr std::string_view imap_succeeded = "IMAP sign-in succeeded";

// DAV.
inline constexpr std::string_view http_client_failed =
    "could not initialize the secure HTTP client";
// "connection failed: {transport error}"
inline constexpr std::string_view connection_failed_format = "connection failed: {}";
inline constexpr std::string_view dav_succeeded = "Server accepted the signed-in DAV request";
inline constexpr std::string_view dav_rejected = "server rejected the saved credential";
// "server returned HTTP {status}"
inline constexpr std::string_view http_status_format = "server returned HTTP {}";

}  // namespace settings::account_probe::messages
