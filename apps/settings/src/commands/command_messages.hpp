/*
 * Holds the fixed texts the operation commands answer with: refusal messages, failure codes and
 * cancellation messages.
 */
#pragma once

// The texts that the operation commands answer with.

#include <string_view>

namespace settings::command_messages {

// Used when an operation's kind does not suit the account variant, including a Configuration kind
// for any variant.
inline constexpr std::string_view kAccountKindMismatch =
    "operation kind does not match account operation";
inline constexpr std::string_view kUpdateKindMismatch =
    "operation kind does not match update operation";
inline constexpr std::string_view kProviderNeedsEffect =
    "provider configuration requires an effect operation";
inline constexpr std::string_view kProviderUnavailable = "provider is no longer available";
// A refusal that keeps the configured provider's details and key unchanged.
inline constexpr std::string_view kProviderAlreadyAdded =
    "this provider is already configured; its details and key are kept";
inline constexpr std::string_view kProviderNotDefaultable =
    "provider cannot currently be selected as default";
inline constexpr std::string_view kProviderDetailsRequired =
    "provider name and endpoint are required";
// Ends in a colon and a space, so it serves as a prefix.
inline constexpr std::string_view kProviderKeyNotRemoved = "provider vault key was not removed: ";
inline constexpr std::string_view kProviderNotSaved = "provider settings were not saved: ";
inline constexpr std::string_view kProviderWindowClosing =
    "provider settings were not saved: the settings window is closing";
// Unlike its neighbours it begins with a capital letter.
inline constexpr std::string_view kProviderDetailsNotSaved =
    "Provider details were not saved: ";
inline constexpr std::string_view kAccountWindowClosing =
    "the account was not removed: the settings window is closing";
inline constexpr std::string_view kUnknownAccountKind = "unknown account kind";
inline constexpr std::string_view kUnsupportedAccountType = "unsupported account type";
inline constexpr std::string_view kAccountGone = "account no longer exists";
inline constexpr std::string_view kNoSavedCredential =
    "this account has no saved credential; sign in again first";
inline constexpr std::string_view kCheckAlreadyRunning =
    "an account connection check is already running";
// Answered by the open-pane command when the id names no section in sidebar order.
inline constexpr std::string_view kPaneUnavailable = "Settings pane is no longer available";

// A failure code rather than a message: a device-local operation that ended Failed reports it
// alongside the pane's own message.
inline constexpr std::string_view kDeviceLocalFailedCode = "device_local_operation_failed";
// The code a failed credential check reports when a credential was present.
inline constexpr std::string_view kAccountConnectionFailedCode = "account_connection_failed";
// Answered when a credential check is cancelled by the caller, or when its worker disconnects
// without answering.
inline constexpr std::string_view kCheckCancelled = "connection check cancelled";
// Passed to the host when a device-local operation is abandoned, and also used as the cancelled
// outcome's text.
inline constexpr std::string_view kDeviceLocalCancelled = "the operation was cancelled";

}  // namespace settings::command_messages
