#pragma once

// The texts that the operation commands answer with.

#include <string_view>

namespace settings::command_messages {

inline constexpr std::string_view account_kind_mismatch =
    "operation kind does not match account operation";
inline constexpr std::string_view update_kind_mismatch =
    "operation kind does not match update operation";
inline constexpr std::string_view provider_needs_effect =
    "provider configuration requires an effect operation";
inline constexpr std::string_view provider_unavailable = "provider is no longer available";
inline constexpr std::string_view provider_not_defaultable =
    "provider cannot currently be selected as default";
inline constexpr std::string_view provider_details_required =
    "provider name and endpoint are required";
inline constexpr std::string_view provider_key_not_removed = "provider vault key was not removed: ";
inline constexpr std::string_view provider_not_saved = "provider settings were not saved: ";
inline constexpr std::string_view provider_details_not_saved =
    "Provider details were not saved: ";
inline constexpr std::string_view unknown_account_kind = "unknown account kind";
inline constexpr std::string_view unsupported_account_type = "unsupported account type";
inline constexpr std::string_view account_gone = "account no longer exists";
inline constexpr std::string_view no_saved_credential =
    "this account has no saved credential; sign in again first";
inline constexpr std::string_view check_already_running =
    "an account connection check is already running";
inline constexpr std::string_view pane_unavailable = "Settings pane is no longer available";

inline constexpr std::string_view device_local_failed_code = "device_local_operation_failed";
inline constexpr std::string_view account_connection_failed_code = "account_connection_failed";
inline constexpr std::string_view check_cancelled = "connection check cancelled";
inline constexpr std::string_view device_local_cancelled = "the operation was cancelled";

}  // namespace settings::command_messages
