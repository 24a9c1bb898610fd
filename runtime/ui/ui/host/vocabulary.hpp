#pragma once

#include <string_view>

// The action host's external names: where it lives on the bus and the texts of its answers.
namespace mirn::ui::host {

inline constexpr std::string_view object_path = "/io/mirn/settings";
inline constexpr std::string_view interface_name = "io.mirn.ActionHost1";

// The error a refused caller gets.
inline constexpr std::string_view access_denied_error = "org.freedesktop.DBus.Error.AccessDenied";

// The operation name whose invocations go to the application's action registry.
inline constexpr std::string_view settings_action = "settings.action";

// Outcome states.
inline constexpr std::string_view state_completed = "completed";
inline constexpr std::string_view state_pending = "pending";
inline constexpr std::string_view state_failed = "failed";
inline constexpr std::string_view state_cancelled = "cancelled";
inline constexpr std::string_view state_not_handled = "not_handled";

// Failure codes the host gives itself; failures from widgets keep their own codes.
namespace code {
inline constexpr std::string_view unknown_resource = "unknown_resource";
inline constexpr std::string_view unknown_invocation = "unknown_invocation";
inline constexpr std::string_view operation_failed = "operation_failed";
inline constexpr std::string_view no_action_registry = "no_action_registry";
inline constexpr std::string_view invocation_id_unavailable = "invocation_id_unavailable";
inline constexpr std::string_view activation_failed = "activation_failed";
// Action-model failures, by kind.
inline constexpr std::string_view invalid_arguments = "invalid_arguments";
inline constexpr std::string_view action_not_exported = "action_not_exported";
inline constexpr std::string_view unknown_action = "unknown_action";
inline constexpr std::string_view operation_mismatch = "operation_mismatch";
inline constexpr std::string_view rejected = "rejected";
inline constexpr std::string_view transport = "transport";
inline constexpr std::string_view internal = "internal";
}  // namespace code

}  // namespace mirn::ui::host
