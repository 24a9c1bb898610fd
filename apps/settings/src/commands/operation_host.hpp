#pragma once

// What the operation commands need of the application object. SettingsApp implements it; tests
// give a fake.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "account_probe/account_check.hpp"
#include "account_probe/account_prober.hpp"
#include "accounts/account_files.hpp"
#include "actions/operation_kind.hpp"
#include "operation_state/operation_state.hpp"
#include "preferences/account_request.hpp"
#include "sidebar/section.hpp"
#include "toolkit/resource_operation.hpp"

namespace settings {

// Where the model providers and their API keys are kept.
struct ProviderFiles {
    std::filesystem::path config;
    std::filesystem::path key_dir;

    // The user's configuration folder.
    static ProviderFiles defaults();
};

class OperationHost {
  public:
    virtual ~OperationHost() = default;

    // The device-local executor's answer: started under a key, refused, or not its command.
    // `in_flight` and `staging_in_flight` tell it that an earlier operation of the shared or the
    // staging lane has not been polled to its end.
    virtual DeviceLocalAnswer apply_device_local_operation(std::string_view name,
                                                           mirn::actions::OperationKind kind,
                                                           std::string_view payload,
                                                           bool in_flight,
                                                           bool staging_in_flight) = 0;
    // What the operation-status cell of `lane` holds now.
    virtual OperationStatus operation_status_now(DeviceLocalLane lane) const = 0;
    virtual void publish_idle_status(DeviceLocalLane lane) = 0;
    // Ends the device-local operation running under `key` as Failed with `message` (a poll that
    // was asked to cancel it) while nothing of it can land yet, and answers whether it did;
    // an operation a pane or a worker already carries out goes on to its own outcome.
    virtual bool abandon_device_local_operation(const std::string& key,
                                                std::string_view message) = 0;

    virtual void select_section(Section section) = 0;
    virtual void rebuild_shell() = 0;
    virtual void reload_account_list() = 0;
    virtual accounts::DirOverride accounts_dir_override() const = 0;
    virtual void publish_account_request(AccountRequest request) = 0;
    // Tells the Agent Models page what a provider operation changed beyond what it was asked
    // (a stored key removed), for its providers card.
    virtual void publish_provider_notice(std::string notice) = 0;
    // Leaves `request` in the operation-request cell for the shown pane, publishing no status:
    // for a request that only navigates inside a pane. False, with nothing posted, when a
    // request already waits there.
    virtual bool post_operation_request(OperationRequest request) = 0;
    // Never null: connection checks run on it.
    virtual std::shared_ptr<const account_probe::AccountProber> account_prober() const = 0;
    virtual ProviderFiles provider_files() const { return ProviderFiles::defaults(); }

    // The widget contract's own start: the children first, then the invoke entry.
    virtual mirn::toolkit::StartOutcome default_start(
        mirn::actions::InvocationId invocation, mirn::actions::OperationKind kind,
        std::string_view name, std::string_view payload,
        const mirn::toolkit::OperationOrigin& origin) = 0;
    // The widget contract's own poll over the children; asked only while a shell exists.
    virtual bool has_shell() const = 0;
    virtual std::optional<mirn::toolkit::PollOutcome> default_poll(
        mirn::actions::InvocationId invocation, bool cancel,
        const mirn::toolkit::OperationOrigin& origin) = 0;
};

}  // namespace settings
