/*
 * Serves the action host's operations for the settings window through three entries: start, invoke
 * and poll. `start` takes work that may take a while: device-local effects, account checks and
 * removals, and provider changes. It records that work under its invocation and answers pending.
 * `poll` later finds each invocation in a fixed order and turns its result into a completed,
 * failed or cancelled outcome. `invoke` answers at once, mostly by selecting a section and
 * publishing a request for a pane to act on. Anything left unclaimed is passed to the host's
 * default start or poll.
 */
#include "commands/operation_entries.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "accounts/account_kind.hpp"
#include "accounts/account_lists.hpp"
#include "accounts/remove_account.hpp"
#include "commands/command_messages.hpp"
#include "commands/served_commands.hpp"
#include "json/json.hpp"
#include "payloads/operation_key.hpp"
#include "payloads/payload.hpp"
#include "preferences/overloaded.hpp"
#include "ui/host/vocabulary.hpp"

namespace settings {

namespace {

namespace msg = command_messages;
namespace account = actions::account;
using mirn::actions::InvocationId;
using mirn::actions::OperationKind;
using mirn::toolkit::InvokeOutcome;
using mirn::toolkit::PollOutcome;
using mirn::toolkit::StartOutcome;

// Any byte above Effect counts as Navigation for the account command.
bool navigation_or_above(OperationKind kind) {
    // Compares the underlying bytes, so the result rests on the enumerators' numeric order.
    return static_cast<std::uint8_t>(kind) >= static_cast<std::uint8_t>(OperationKind::Navigation);
}

// Returns the matching kind's byte; text that no kind's id equals gives nullopt, which
// `invoke_account_operation` answers with `kUnknownAccountKind`.
std::optional<std::uint8_t> account_kind_byte(std::string_view text) {
    for (const auto kind : accounts::kAllAccountKinds) {
        if (accounts::account_kind_id(kind) == text) return static_cast<std::uint8_t>(kind);
    }
    return std::nullopt;
}

// Maps a stored type id back to its kind; an unknown type gives nullopt, which `remove_account`
// answers with `kUnsupportedAccountType`.
std::optional<accounts::AccountKind> kind_of_type(
    const ::mirn::account_store::AccountTypeId& type) {
    for (const auto kind : accounts::kAllAccountKinds) {
        if (accounts::account_type_id(kind) == type) return kind;
    }
    return std::nullopt;
}

// Copies the view into the owned string the outcome keeps.
StartOutcome start_failed(std::string_view message) {
    return StartOutcome::failed(std::string(message));
}

InvokeOutcome invoke_failed(std::string_view message) {
    return InvokeOutcome::failed(std::string(message));
}

}  // namespace

// ---- Start ----------------------------------------------------------------------------------

StartOutcome OperationCommands::start(InvocationId invocation, OperationKind kind,
                                      std::string_view name, std::string_view payload,
                                      const mirn::toolkit::OperationOrigin& origin) {
    // A device-local command of any other kind falls through to the later checks and ends up with
    // the host's default start.
    if (is_device_local_command(name) && kind == OperationKind::Effect) {
        // The host is told whether each lane is already busy, so it can refuse a second operation
        // on that lane.
        const DeviceLocalAnswer answer = host_.apply_device_local_operation(
            name, kind, payload, device_local_in_flight(), staging_in_flight());
        if (const auto* started = std::get_if<device_local::Started>(&answer)) {
            // Records the invocation with the operation's key, so that `poll` can find the
            // invocation and match the lane's status to it by key.
            in_flight(started->lane) = DeviceLocalInFlight{invocation, started->key};
        }
        return start_outcome(answer);
    }
    if (name == actions::command::kAccountOperation) {
        return start_account_operation(invocation, kind, payload);
    }
    if (name == actions::command::kAgentProviderOperation) {
        return start_provider_operation(invocation, kind, payload);
    }
    return host_.default_start(invocation, kind, name, payload, origin);
}

StartOutcome OperationCommands::start_account_operation(InvocationId invocation, OperationKind kind,
                                                        std::string_view payload) {
    auto operation = actions::parse_operation<actions::AccountOperation>(payload);
    if (!operation) return StartOutcome::failed(std::move(operation.error().message));
    // The section is selected before the kind is checked, so even a refused request shows the
    // accounts page.
    host_.select_section(Section::ExternalAccounts);
    if (kind == OperationKind::Configuration) return start_failed(msg::kAccountKindMismatch);

    const bool effect = kind == OperationKind::Effect;
    const bool navigation = navigation_or_above(kind);
    // Requests for the pane travel through the invoke entry.
    const auto forward = [&](OperationKind as) {
        // A forwarded request goes back through `invoke` as re-serialized JSON. Only a Failed
        // invoke fails the start; any other invoke outcome completes the start at once with an
        // empty result.
        const InvokeOutcome invoked =
            invoke(as, actions::command::kAccountOperation, actions::operation_json(*operation));
        if (invoked.state == InvokeOutcome::State::Failed) {
            return StartOutcome::failed(invoked.message);
        }
        return StartOutcome::completed({});
    };
    return std::visit(
        Overloaded{
            [&](const account::Test& test) {
                // A connection test is only started for an Effect; every other kind is refused.
                return effect ? start_account_check(invocation, test.id)
                              : start_failed(msg::kAccountKindMismatch);
            },
            [&](const account::Remove& remove) {
                return effect ? remove_account(invocation, remove.id)
                              : start_failed(msg::kAccountKindMismatch);
            },
            [&]<class V>(const V&)
                requires(std::same_as<V, account::SubmitForm> ||
                         std::same_as<V, account::SubmitReauthentication>)
            {
                // A form or reauthentication submit is forwarded as an Effect.
                return effect ? forward(OperationKind::Effect)
                              : start_failed(msg::kAccountKindMismatch);
            },
            [&](const auto&) {
                // Every other variant needs Navigation or above and is forwarded as Navigation,
                // whatever byte it came with.
                return navigation ? forward(OperationKind::Navigation)
                                  : start_failed(msg::kAccountKindMismatch);
            },
        },
        *operation);
}

// The configuration's lock may be held by another program for seconds: the change is made on
// the providers' worker, and its poll answers once it is saved or refused.
StartOutcome OperationCommands::start_provider_operation(InvocationId invocation,
                                                         OperationKind kind,
                                                         std::string_view payload) {
    // The kind is checked before the payload is parsed, so a wrong kind is refused even when the
    // payload is malformed.
    if (kind != OperationKind::Effect) return start_failed(msg::kProviderNeedsEffect);
    auto operation = actions::parse_operation<actions::AgentProviderOperation>(payload);
    if (!operation) return StartOutcome::failed(std::move(operation.error().message));
    // The host's provider files are read now, when the job is posted. A false result means the
    // window takes no more publications, and nothing is queued.
    if (!provider_operations_.post(invocation, host_.provider_files(), std::move(*operation))) {
        return start_failed(msg::kProviderWindowClosing);
    }
    return StartOutcome::pending();
}

StartOutcome OperationCommands::start_account_check(InvocationId invocation,
                                                    const std::string& id) {
    // Only one check runs at a time; a second start is refused until the first is polled to its
    // end or cancelled.
    if (pending_account_check_) return start_failed(msg::kCheckAlreadyRunning);
    const auto dir = host_.accounts_dir_override();
    // The store is read afresh at each start, so an account removed meanwhile is answered with
    // `kAccountGone`.
    const ::mirn::account_store::AccountStore store = accounts::load_account_store(dir);
    const ::mirn::account_store::Account* account = store.get(::mirn::account_store::AccountId(id));
    if (account == nullptr) return start_failed(msg::kAccountGone);
    // The invocation is kept with the check so that `poll` can recognise it.
    pending_account_check_.emplace(PendingAccountCheck{
        invocation, start_saved_credential_check(host_.account_prober(), *account, dir)});
    return StartOutcome::pending();
}

StartOutcome OperationCommands::remove_account(InvocationId invocation, const std::string& id) {
    const auto dir = host_.accounts_dir_override();
    const ::mirn::account_store::AccountStore store = accounts::load_account_store(dir);
    const ::mirn::account_store::Account* account = store.get(::mirn::account_store::AccountId(id));
    if (account == nullptr) return start_failed(msg::kAccountGone);
    const auto kind = kind_of_type(account->type_id);
    if (!kind) return start_failed(msg::kUnsupportedAccountType);
    // The removal opens the vault, which may wait on the Secret Service: it runs on a worker
    // and answers at a later poll.
    const bool posted = account_removals_.post(
        invocation,
        [dir, kind = *kind, account_id = account->id]() -> RemovalResult {
            // The worker owns copies of the folder, kind and id, because it runs after this call
            // has returned. An empty result means the account was removed; a text is the error,
            // and a job that throws gives the failure's text.
            auto removed = accounts::remove_account(dir, kind, account_id);
            if (!removed) return std::move(removed.error());
            return std::nullopt;
        },
        [](const JobFailure& failure) -> RemovalResult { return failure.text; });
    // Nothing was queued, so the start fails at once.
    if (!posted) return start_failed(msg::kAccountWindowClosing);
    return StartOutcome::pending();
}

// ---- Invoke ---------------------------------------------------------------------------------

InvokeOutcome OperationCommands::invoke(OperationKind kind, std::string_view name,
                                        std::string_view payload) {
    // Under this command, only a rollback review asked for as Navigation is handled here.
    if (name == actions::command::kUpdateOperation && kind == OperationKind::Navigation) {
        auto operation = actions::parse_operation<actions::UpdateOperation>(payload);
        if (!operation) return InvokeOutcome::failed(std::move(operation.error().message));
        if (!std::holds_alternative<actions::update::ReviewRollback>(*operation)) {
            return invoke_failed(msg::kUpdateKindMismatch);
        }
        host_.select_section(Section::Updates);
        // The pane opens the review; with no status running under the key, its report is
        // dropped. A request already waiting is left alone.
        if (auto key = actions::operation_key(name, *operation)) {
            host_.post_operation_request(OperationRequest{std::move(*operation), std::move(*key)});
        }
        return InvokeOutcome::handled();
    }
    if (name == actions::command::kAgentProviderOperation) {
        // A provider change is started, never invoked: it saves on the providers' worker
        // (start_provider_operation), since the configuration's lock may be held for seconds.
        return kind == OperationKind::Effect ? InvokeOutcome::not_handled()
                                             : invoke_failed(msg::kProviderNeedsEffect);
    }
    if (name == actions::command::kAccountOperation) {
        return invoke_account_operation(kind, payload);
    }
    // From here on, only Navigation is handled; any other kind is left to the caller.
    if (kind != OperationKind::Navigation) return InvokeOutcome::not_handled();
    if (name == actions::command::kOpenPane) {
        // The payload is a JSON string holding a section id, which is matched against `section_id`
        // of each section in sidebar order.
        auto id = mirn::json::read_bytes<std::string>(payload);
        if (!id) return InvokeOutcome::failed(std::move(id.error().message));
        const auto found = std::ranges::find(kSidebarOrder, *id, section_id);
        if (found == kSidebarOrder.end()) return invoke_failed(msg::kPaneUnavailable);
        host_.select_section(*found);
        return InvokeOutcome::handled();
    }
    return InvokeOutcome::not_handled();
}

InvokeOutcome OperationCommands::invoke_account_operation(OperationKind kind,
                                                          std::string_view payload) {
    auto operation = actions::parse_operation<actions::AccountOperation>(payload);
    if (!operation) return InvokeOutcome::failed(std::move(operation.error().message));
    host_.select_section(Section::ExternalAccounts);
    if (kind == OperationKind::Configuration) return invoke_failed(msg::kAccountKindMismatch);

    using Tag = AccountRequest::Tag;
    // Requests that concern no particular account, such as the two cancels, keep kind byte 0 and
    // an empty id.
    const auto publish = [&](Tag tag, std::uint8_t kind_byte = 0, std::string id = {}) {
        host_.publish_account_request(AccountRequest{tag, kind_byte, std::move(id)});
        return InvokeOutcome::handled();
    };
    const auto mismatch = [] { return invoke_failed(msg::kAccountKindMismatch); };

    // As an Effect, only the two submits are accepted; every other variant is a mismatch.
    if (kind == OperationKind::Effect) {
        if (std::holds_alternative<account::SubmitForm>(*operation)) {
            return publish(Tag::SubmitForm);
        }
        if (std::holds_alternative<account::SubmitReauthentication>(*operation)) {
            return publish(Tag::SubmitReauthentication);
        }
        return mismatch();
    }
    return std::visit(Overloaded{
                          [&](const account::Add& add) {
                              // The kind is checked before the store, so unknown kind text is
                              // refused even when the store is unreadable.
                              const auto byte = account_kind_byte(add.kind);
                              if (!byte) return invoke_failed(msg::kUnknownAccountKind);
                              // A store the page could not read whole is not written to.
                              if (auto refusal = accounts::unreadable_store_refusal(
                                      host_.accounts_dir_override())) {
                                  // The refusal text is answered as it stands.
                                  return invoke_failed(*refusal);
                              }
                              return publish(Tag::Add, *byte);
                          },
                          [&](const account::Open& open) { return publish(Tag::Open, 0, open.id); },
                          [&](const account::Edit& edit) { return publish(Tag::Open, 0, edit.id); },
                          [&](const account::Reauthenticate& again) {
                              // Edit above publishes the same Open tag as Open, while
                              // reauthentication has its own tag.
                              return publish(Tag::Reauthenticate, 0, again.id);
                          },
                          [&](const account::CancelForm&) { return publish(Tag::CancelForm); },
                          [&](const account::CancelReauthentication&) {
                              return publish(Tag::CancelReauthentication);
                          },
                          [&](const auto&) { return mismatch(); },
                      },
                      *operation);
}

// ---- Poll -----------------------------------------------------------------------------------

std::optional<PollOutcome> OperationCommands::poll(InvocationId invocation, bool cancel,
                                                   const mirn::toolkit::OperationOrigin& origin) {
    // Both device-local lanes are checked first, shared before staging, ahead of the account check
    // and the two job queues.
    for (const DeviceLocalLane lane : {DeviceLocalLane::shared, DeviceLocalLane::staging}) {
        const auto& running = in_flight(lane);
        if (running && invocation == running->invocation) return poll_device_local(lane, cancel);
    }
    if (pending_account_check_ && pending_account_check_->invocation == invocation) {
        return poll_account_check(cancel);
    }
    if (provider_operations_.holds(invocation)) return poll_provider_operation(invocation);
    if (account_removals_.holds(invocation)) return poll_account_removal(invocation);
    // Without a shell there is no default poll, and the invocation is reported as unknown.
    if (!host_.has_shell()) return std::nullopt;
    return host_.default_poll(invocation, cancel, origin);
}

std::optional<PollOutcome> OperationCommands::poll_device_local(DeviceLocalLane lane,
                                                                bool cancel) {
    std::optional<DeviceLocalInFlight>& running = in_flight(lane);
    // Copied now, because the lane's record is reset before the outcome is built.
    const InvocationId invocation = running->invocation;
    const OperationStatus status = host_.operation_status_now(lane);
    const auto* succeeded = std::get_if<operation_status::Succeeded>(&status);
    const auto* failed = std::get_if<operation_status::Failed>(&status);
    // Only a Succeeded or Failed status carrying this operation's key ends it; a status left by
    // another operation does not.
    const bool ended = (succeeded != nullptr && succeeded->key == running->key) ||
                       (failed != nullptr && failed->key == running->key);
    // Neither ended nor cancelled: the caller keeps polling.
    if (!ended && !cancel) return std::nullopt;
    if (!ended) {
        // Cancelled only while nothing of it can land (its check still runs, or no pane has
        // taken it): it then ends as Failed, so a pane that answers later cannot bring it back,
        // and later device-local operations are accepted again. Once a pane or a worker carries
        // it out, "cancelled" would be untrue: the caller polls on until its own outcome.
        if (!host_.abandon_device_local_operation(running->key, msg::kDeviceLocalCancelled)) {
            // The host refused to abandon it, so the cancel is ignored and the operation stays in
            // flight.
            return std::nullopt;
        }
        running.reset();
        // The lane's status goes back to idle before the outcome is returned, both for a cancel
        // and for an end.
        host_.publish_idle_status(lane);
        return PollOutcome::cancelled(invocation, std::string(msg::kDeviceLocalCancelled));
    }
    running.reset();
    host_.publish_idle_status(lane);
    if (succeeded != nullptr) return PollOutcome::completed(invocation, succeeded->message);
    return PollOutcome::failed(invocation, std::string(msg::kDeviceLocalFailedCode),
                               failed->message);
}

// A cancel does not end it: once posted, the change may be saving, and "cancelled" would be
// untrue. The caller polls on until its own outcome, as for a device-local operation under way.
std::optional<PollOutcome> OperationCommands::poll_provider_operation(InvocationId invocation) {
    // `take` drains the finished jobs first. An empty outer optional means not finished yet, an
    // error means the change was refused, and a value carries an optional notice.
    std::optional<ProviderOperationQueue::Result> applied = provider_operations_.take(invocation);
    if (!applied) return std::nullopt;
    if (!*applied) {
        return PollOutcome::failed(invocation, std::string(mirn::ui::host::code::kOperationFailed),
                                   std::move(applied->error()));
    }
    // The models page is selected only once the change has been saved.
    host_.select_section(Section::AgentModels);
    // What the change did beyond what was asked is told on the page it opens.
    if (**applied) host_.publish_provider_notice(std::move(***applied));
    return PollOutcome::completed(invocation, {});
}

// As a provider operation, a removal under way is never cancelled: it may have removed already.
std::optional<PollOutcome> OperationCommands::poll_account_removal(InvocationId invocation) {
    // An empty inner result means the account was removed; a text is the failure to report.
    std::optional<RemovalResult> removed = account_removals_.take(invocation);
    if (!removed) return std::nullopt;
    if (*removed) {
        return PollOutcome::failed(invocation, std::string(mirn::ui::host::code::kOperationFailed),
                                   std::move(**removed));
    }
    // The list is reloaded before the shell is rebuilt, so the rebuilt shell shows the list
    // without the account.
    host_.reload_account_list();
    host_.rebuild_shell();
    return PollOutcome::completed(invocation, {});
}

std::optional<PollOutcome> OperationCommands::poll_account_check(bool cancel) {
    // Copied before the lambda resets the pending check.
    const InvocationId invocation = pending_account_check_->invocation;
    const auto cancelled = [&] {
        // Dropping the receiving end makes the worker's later send a no-op.
        pending_account_check_.reset();
        return PollOutcome::cancelled(invocation, std::string(msg::kCheckCancelled));
    };
    // The cancel is handled before the receiver is read, so an answer that arrived for this same
    // poll is discarded.
    if (cancel) return cancelled();
    SavedCredentialCheck& check = pending_account_check_->check;
    // `try_receive` does not block; when nothing has arrived yet, the code goes on to check
    // whether the worker has disconnected.
    if (auto outcome = check.receiver.try_receive()) {
        // Nothing was checked without a credential: that is no failed connection.
        const std::string_view code = check.no_credential->load()
                                          ? mirn::ui::host::code::kOperationFailed
                                          : msg::kAccountConnectionFailedCode;
        pending_account_check_.reset();
        // A successful check completes with the worker's message.
        if (*outcome) return PollOutcome::completed(invocation, std::move(**outcome));
        return PollOutcome::failed(invocation, std::string(code), std::move(outcome->error()));
    }
    // A worker that ended without answering (it failed to start or did not finish) will never
    // answer: end the check rather than leave it pending for ever.
    if (check.receiver.disconnected()) return cancelled();
    // The worker is still running, so the check stays pending.
    return std::nullopt;
}

}  // namespace settings
