#pragma once

// An operation type as the pane that owns it offers it to the device-local executor: the command
// that carries it and how a payload of it runs. Most are checked against the device and handed
// to the pane's sync; a few the executor carries out for the pane. A pane lists its operation types
// in its row of the pane table, and the executor finds each command there.
//
// Every way of running keeps one order: the payload is read (a payload that does not read is
// refused with nothing shown), the owning section is shown, the checks run, and only then is
// anything published under the operation's key.

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "operation_state/operation_state.hpp"
#include "panes/kit/pane_access.hpp"
#include "panes/kit/operation_refusal.hpp"
#include "payloads/command_of.hpp"
#include "payloads/operation_key.hpp"
#include "sidebar/section.hpp"

namespace settings {

// What the executor offers the operation it runs. UI thread only.
class OperationRun {
  public:
    // The device queries of every pane, each pane's own.
    virtual const PaneAccesses& accesses() const = 0;
    // Shows the owning section.
    virtual void show_section() = 0;
    // Publishes Running under `key`, then runs `change` of the preferences document through the
    // settings store's writer: at once while the document is free, or once another program has
    // let go of its lock, so the UI thread never waits for it. Its outcome follows under `key`,
    // and the page is rebuilt so it reads what the operation changed.
    virtual DeviceLocalAnswer persist(std::string key,
                                      std::function<DeviceLocalOutcome()> change) = 0;
    // Ends the operation under `key` with `outcome` at once: Running and then the outcome are
    // published now, and the page is rebuilt. For what the executor judges itself once the
    // operation is accepted, so that nothing waits for a lock or a worker to say it.
    virtual DeviceLocalAnswer finish(std::string key, DeviceLocalOutcome outcome) = 0;
    // Runs `work` on the executor's worker: for a service that may be slow, or wait while the
    // person is asked. Its outcome is published at a later poll.
    virtual DeviceLocalAnswer finish_on_worker(std::string key,
                                               std::function<DeviceLocalOutcome()> work) = 0;
    // Runs `check` on the executor's worker, for a check that must ask the device because its
    // pane has no reading of it yet: its service may be slow or not answer. The operation is
    // started under `key` at once, but nothing is published while the check runs, so that no
    // pane acts on it before it passed. Once the check has ended, at a later poll on the UI
    // thread, `then` carries on with its refusal (none when it passed). What `then` answers ends
    // the operation as Failed when it is a refusal, with the refusal's text, and otherwise goes
    // on as that answer says (a hand-off).
    virtual DeviceLocalAnswer check_on_worker(
        std::string key, std::function<Refusal()> check,
        std::function<DeviceLocalAnswer(OperationRun&, Refusal)> then) = 0;
    // Publishes the request for the owning pane's sync, and Running under its key.
    virtual DeviceLocalAnswer hand_off(OperationRequest request) = 0;
    virtual DeviceLocalAnswer hand_off(DeviceMeshRequest request) = 0;

  protected:
    ~OperationRun() = default;
};

using RunOperation = DeviceLocalAnswer (*)(OperationRun& run, std::string_view payload);

struct PaneOperation {
    std::string_view command;
    RunOperation run = nullptr;
    // Binds the live access the pane's checks and appliers ask; none when they ask nothing.
    void (*bind_live)(PaneAccesses&) = nullptr;
};

// An operation type with the section whose pane owns it, as the executor looks it up.
struct OwnedOperation {
    Section section;
    PaneOperation operation;
};

namespace operation_run {

// The pane's access a check or applier `F` (answer(const T&, const Access&)) takes.
template <class F>
struct AccessOf;
template <class R, class T, class Access>
struct AccessOf<R (*)(const T&, const Access&)> {
    using type = Access;
};
template <auto F>
using AccessOfT = typename AccessOf<decltype(F)>::type;

inline DeviceLocalAnswer refused(std::string message) {
    return device_local::Refused{std::move(message)};
}

template <actions::DeviceLocalOperation T>
std::expected<std::string, std::string> key_of(const T& operation) {
    return actions::operation_key(actions::command_of<T>(), operation);
}

// Saves the change of the preferences document an operation makes. The key comes first: a
// change is never saved that no status could finish.
template <actions::DeviceLocalOperation T>
DeviceLocalAnswer persist(OperationRun& run, const T& operation,
                          std::function<DeviceLocalOutcome()> change) {
    auto key = key_of(operation);
    if (!key) return refused(std::move(key.error()));
    return run.persist(std::move(*key), std::move(change));
}

// Hands the operation to its pane. The key comes first: a request is never published that no
// status could finish.
template <actions::DeviceLocalOperation T>
DeviceLocalAnswer hand_off(OperationRun& run, T operation) {
    auto key = key_of(operation);
    if (!key) return refused(std::move(key.error()));
    if constexpr (std::is_same_v<T, actions::DeviceMeshOperation>) {
        return run.hand_off(DeviceMeshRequest{std::move(operation), std::move(*key)});
    } else {
        return run.hand_off(OperationRequest{std::move(operation), std::move(*key)});
    }
}

// Checked by `Check` (Refusal(const T&, const Access&)) on the executor's worker, then handed
// to the pane when it passed; the refusal otherwise ends the operation as Failed.
template <actions::DeviceLocalOperation T, auto Check>
DeviceLocalAnswer check_on_worker_then_hand_off(OperationRun& run, T operation) {
    auto key = key_of(operation);
    if (!key) return refused(std::move(key.error()));
    return run.check_on_worker(
        std::move(*key),
        [operation, access = run.accesses().get<AccessOfT<Check>>()] {
            return Check(operation, *access);
        },
        [operation](OperationRun& later, Refusal refusal) -> DeviceLocalAnswer {
            if (refusal) return refused(std::move(*refusal));
            return hand_off(later, operation);
        });
}

// The pane's access answering from its latest reading (its `latest`), so that a check never
// waits for the device; none while no reading has arrived, or when the access has no reading to
// offer (a test's stand-in that only asks).
template <class Access>
std::shared_ptr<const Access> latest_access(const PaneAccesses& accesses) {
    const std::shared_ptr<const Access> access = accesses.get<Access>();
    return access->latest ? access->latest() : nullptr;
}

// Checked by `Check` against the pane's latest reading, which answers at once: a refusal fails
// the invocation with its text and publishes nothing. Only before the first reading has arrived
// does the check ask the device, on the executor's worker.
template <actions::DeviceLocalOperation T, auto Check>
DeviceLocalAnswer check_device_then_hand_off(OperationRun& run, T operation) {
    if (const auto known = latest_access<AccessOfT<Check>>(run.accesses())) {
        if (Refusal refusal = Check(operation, *known)) return refused(std::move(*refusal));
        return hand_off(run, std::move(operation));
    }
    return check_on_worker_then_hand_off<T, Check>(run, std::move(operation));
}

// Handed to the pane once `Check` (Refusal(const T&), or Refusal(const T&, const Access&) with
// Access the pane's own) passes, or at once when the pane checks nothing beforehand. An
// operation `AsksDevice` (bool(const T&)) accepts is checked against the device as the pane last
// read it (see check_device_then_hand_off), so that the UI thread never waits for the device.
template <actions::DeviceLocalOperation T, auto Check = nullptr, auto AsksDevice = nullptr>
DeviceLocalAnswer checked_hand_off(OperationRun& run, std::string_view payload) {
    auto operation = actions::parse_operation<T>(payload);
    if (!operation) return refused(std::move(operation.error().message));
    run.show_section();
    if constexpr (!std::is_null_pointer_v<decltype(AsksDevice)>) {
        if (AsksDevice(*operation)) {
            return check_device_then_hand_off<T, Check>(run, std::move(*operation));
        }
    }
    if constexpr (!std::is_null_pointer_v<decltype(Check)>) {
        Refusal refusal;
        if constexpr (std::is_invocable_v<decltype(Check), const T&>) {
            refusal = Check(*operation);
        } else {
            refusal = Check(*operation, *run.accesses().get<AccessOfT<Check>>());
        }
        if (refusal) return refused(std::move(*refusal));
    }
    return hand_off(run, std::move(*operation));
}

// Carried out by the executor through the settings store's writer by `Apply`
// (DeviceLocalOutcome(const T&, const Access&)), which loads, changes and saves the preferences
// document; it may run on the writer's thread, so it gets a copy and shares the access. A value
// `Check` (Refusal(const T&, const Access&)) refuses, a range or a list of choices that needs no
// stored state, is the operation's outcome at once: it is accepted and ends Failed with the
// refusal's text, nothing is saved, and no lock another program holds delays the answer.
template <actions::DeviceLocalOperation T, auto Apply, auto Check = nullptr>
DeviceLocalAnswer persisted(OperationRun& run, std::string_view payload) {
    auto operation = actions::parse_operation<T>(payload);
    if (!operation) return refused(std::move(operation.error().message));
    run.show_section();
    if constexpr (!std::is_null_pointer_v<decltype(Check)>) {
        if (Refusal refusal = Check(*operation, *run.accesses().get<AccessOfT<Check>>())) {
            auto key = key_of(*operation);
            if (!key) return refused(std::move(key.error()));
            return run.finish(std::move(*key), DeviceLocalOutcome::failure(*refusal));
        }
    }
    return persist(run, *operation,
                   [operation = *operation, access = run.accesses().get<AccessOfT<Apply>>()] {
                       return Apply(operation, *access);
                   });
}

}  // namespace operation_run

// The row entry of an operation type of T run by `Run`, whose checks ask the access `Bind`
// binds.
template <actions::DeviceLocalOperation T, RunOperation Run,
          void (*Bind)(PaneAccesses&) = nullptr>
constexpr PaneOperation pane_operation() {
    return {actions::command_of<T>(), Run, Bind};
}

// The operations of a pane that owns one type, T, run by `Run`: by default handed to the pane's
// sync without a check of the executor's own.
template <actions::DeviceLocalOperation T, RunOperation Run = &operation_run::checked_hand_off<T>,
          void (*Bind)(PaneAccesses&) = nullptr>
std::span<const PaneOperation> one_operation() {
    static constexpr std::array<PaneOperation, 1> kOperations = {pane_operation<T, Run, Bind>()};
    return kOperations;
}

}  // namespace settings
