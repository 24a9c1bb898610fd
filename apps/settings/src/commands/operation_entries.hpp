#pragma once

// The application's side of the operation-command protocol: the start, invoke and poll entries
// that the toolkit's action host calls on the application object, which delegates them here.
//
// Touched only on the user-interface thread. Three kinds of work run elsewhere: the account
// connection check, on a detached worker that reads the saved credential and answers through a
// one-slot channel; the account removals, which open the credential vault (and through it the
// Secret Service), on a worker of their own; and the provider operations, on the providers' own
// worker in the order they were started.

#include <optional>
#include <string>
#include <string_view>

#include "account_probe/account_check.hpp"
#include "account_probe/check_channel.hpp"
#include "actions/operation_kind.hpp"
#include "commands/operation_host.hpp"
#include "commands/invocation_jobs.hpp"
#include "commands/provider_operation_queue.hpp"
#include "commands/saved_credential_check.hpp"
#include "toolkit/resource_operation.hpp"

namespace settings {

class OperationCommands {
  public:
    explicit OperationCommands(OperationHost& host) : host_(host) {}

    mirn::toolkit::StartOutcome start(mirn::actions::InvocationId invocation,
                                      mirn::actions::OperationKind kind, std::string_view name,
                                      std::string_view payload,
                                      const mirn::toolkit::OperationOrigin& origin);
    mirn::toolkit::InvokeOutcome invoke(mirn::actions::OperationKind kind, std::string_view name,
                                        std::string_view payload);
    // None while the operation has no answer yet.
    std::optional<mirn::toolkit::PollOutcome> poll(mirn::actions::InvocationId invocation,
                                                   bool cancel,
                                                   const mirn::toolkit::OperationOrigin& origin);

    // While set, the executor refuses every device-local command of the shared lane.
    bool device_local_in_flight() const { return device_local_.has_value(); }
    // The key of the device-local operation of the shared lane in flight, which its poll waits
    // for.
    std::optional<std::string> device_local_key() const {
        return device_local_ ? std::optional(device_local_->key) : std::nullopt;
    }
    // While set, the executor refuses a second accelerator staging.
    bool staging_in_flight() const { return staging_.has_value(); }
    bool account_check_running() const { return pending_account_check_.has_value(); }

  private:
    // A device-local operation started and not yet polled to its end.
    struct DeviceLocalInFlight {
        mirn::actions::InvocationId invocation;
        std::string key;
    };
    std::optional<DeviceLocalInFlight>& in_flight(DeviceLocalLane lane) {
        return lane == DeviceLocalLane::staging ? staging_ : device_local_;
    }
    struct PendingAccountCheck {
        mirn::actions::InvocationId invocation;
        SavedCredentialCheck check;
    };
    // An account removal's refusal, or none when it removed the account.
    using RemovalResult = std::optional<std::string>;

    mirn::toolkit::StartOutcome start_account_operation(mirn::actions::InvocationId invocation,
                                                        mirn::actions::OperationKind kind,
                                                        std::string_view payload);
    mirn::toolkit::StartOutcome start_account_check(mirn::actions::InvocationId invocation,
                                                    const std::string& id);
    mirn::toolkit::StartOutcome remove_account(mirn::actions::InvocationId invocation,
                                               const std::string& id);
    mirn::toolkit::StartOutcome start_provider_operation(mirn::actions::InvocationId invocation,
                                                         mirn::actions::OperationKind kind,
                                                         std::string_view payload);
    mirn::toolkit::InvokeOutcome invoke_account_operation(mirn::actions::OperationKind kind,
                                                          std::string_view payload);
    std::optional<mirn::toolkit::PollOutcome> poll_device_local(DeviceLocalLane lane, bool cancel);
    std::optional<mirn::toolkit::PollOutcome> poll_account_check(bool cancel);
    std::optional<mirn::toolkit::PollOutcome> poll_provider_operation(
        mirn::actions::InvocationId invocation);
    std::optional<mirn::toolkit::PollOutcome> poll_account_removal(
        mirn::actions::InvocationId invocation);

    OperationHost& host_;
    std::optional<DeviceLocalInFlight> device_local_;
    std::optional<DeviceLocalInFlight> staging_;
    std::optional<PendingAccountCheck> pending_account_check_;
    ProviderOperationQueue provider_operations_;
    InvocationJobs<RemovalResult> account_removals_;
};

}  // namespace settings
