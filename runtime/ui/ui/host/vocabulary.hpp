#pragma once

#include <string_view>

// The action host's external names: where it lives on the bus and the texts of its answers.
namespace mirn::ui::host {

inline constexpr std::string_view kObjectPath = "/io/mirn/settings";
inline constexpr std::string_view kInterfaceName = "io.mirn.ActionHost1";

// The error a refused caller gets.
inline constexpr std::string_view kAccessDeniedError = "org.freedesktop.DBus.Error.AccessDenied";

// The operation name whose invocations go to the application's action registry.
inline constexpr std::string_view kSettingsAction = "settings.action";

// What the tree is told of a control's change that waited behind one that failed: it is dropped,
// never carried out, so that nothing lands after a refusal the person has read.
inline constexpr std::string_view kWithdrawnBehindRefusal =
    "not carried out: a change made before it was not saved";

// Outcome states.
inline constexpr std::string_view kStateCompleted = "completed";
inline constexpr std::string_view kStatePending = "pending";
inline constexpr std::string_view kStateFailed = "failed";
inline constexpr std::string_view kStateCancelled = "cancelled";
inline constexpr std::string_view kStateNotHandled = "not_handled";

// Failure codes the host gives itself; failures from widgets keep their own codes.
namespace code {
inline constexpr std::string_view kUnknownResource = "unknown_resource";
inline constexpr std::string_view kUnknownInvocation = "unknown_invocation";
inline constexpr std::string_view kOperationFailed = "operation_failed";
inline constexpr std::string_view kNoActionRegistry = "no_action_registry";
inline constexpr std::string_view kInvocationIdUnavailable = "invocation_id_unavailable";
inline constexpr std::string_view kActivationFailed = "activation_failed";
// Action-model failures, by kind.
inline constexpr std::string_view kInvalidArguments = "invalid_arguments";
inline constexpr std::string_view kActionNotExported = "action_not_exported";
inline constexpr std::string_view kUnknownAction = "unknown_action";
inline constexpr std::string_view kOperationMismatch = "operation_mismatch";
inline constexpr std::string_view kRejected = "rejected";
inline constexpr std::string_view kTransport = "transport";
inline constexpr std::string_view kInternal = "internal";
}  // namespace code

}  // namespace mirn::ui::host
