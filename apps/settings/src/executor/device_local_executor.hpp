#pragma once

// The device-local executor: runs the device-local operation commands one at a time in each lane
// (accelerator staging has a lane of its own, see DeviceLocalLane). It finds each command among
// the operation types the panes own (their rows of the pane table), and runs it as its pane says:
// checked against the device and handed to the pane through the request cells, or carried out by
// the executor, through the settings store's writer for a preferences change and on a worker
// where the service may be slow.
//
// The application keeps the in-flight flag, the invocation and the key of the operation the
// poll waits for; the executor keeps the operation it handed off, so that the operation fails
// rather than stays Running when its pane closes, or never takes it, or the caller cancels before
// anything of it could land.
// UI thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "operation_state/late_outcome.hpp"
#include "operation_state/operation_state.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/kit/pane_operation.hpp"
#include "panes/kit/preference_saves.hpp"
#include "sidebar/section.hpp"
#include "toolkit/resource_operation.hpp"

namespace settings {

// What the executor needs of the application object.
class DeviceLocalHost {
  public:
    virtual ~DeviceLocalHost() = default;
    // Shows `section`, rebuilding the content with a fresh pane when it changes.
    virtual void select_section(Section section) = 0;
    // Marks the structure dirty and rebuilds the shown section with a fresh pane.
    virtual void rebuild_shell() = 0;
};

// The kind byte of an operation that changes the device.
inline constexpr std::uint8_t kEffectKind = 1;

class DeviceLocalExecutor {
  public:
    // `operations`: every operation type the panes own, with its section; they outlive the
    // executor. Each pane's device queries are bound live by its rows, except those `stand_ins`
    // already holds.
    DeviceLocalExecutor(DeviceLocalCells cells, DeviceLocalHost& host,
                        std::span<const OwnedOperation> operations, PaneAccesses stand_ins = {});

    // Runs `command` with its JSON `payload`. `in_flight` and `staging_in_flight` are the
    // application's flags of an operation of the shared or the staging lane that the poll has
    // not yet completed.
    DeviceLocalAnswer apply(std::string_view command, std::uint8_t kind, std::string_view payload,
                            bool in_flight, bool staging_in_flight = false);

    // The application calls this after it replaced the section content, dropping the old pane,
    // with the section now shown. A handed-off operation that the dropped pane had taken, or
    // whose request no pane of `shown` will take, fails.
    void content_replaced(Section shown);

    // The application calls this after the shown pane's sync has run. A request still waiting
    // then was not taken by the pane shown, and its operation fails.
    void content_synced();

    // For a poll asked to cancel: ends the operation running under `key` as Failed with
    // `message` while nothing of it can land yet (its check still runs, its request waits for a
    // pane, or its preferences change still waits for another program's lock and is withdrawn),
    // and answers true. An operation a pane has taken, a change on the worker and a preferences
    // change that has begun go on to their own outcome: nothing happens and the answer is false,
    // as it is when that operation is no longer running.
    bool abandon(const std::string& key, std::string_view message);

    // The application calls this at each sync: a change the executor runs on a worker that has
    // ended, or a preferences change that had to wait for another program's lock, publishes its
    // outcome and rebuilds the section, so the new page reads the change.
    void poll();

    const DeviceLocalCells& cells() const { return cells_; }

    // A check of the device runs on the worker: its operation answers at a later poll.
    bool checking() const { return checking_.has_value(); }

  private:
    struct HandedOff {
        std::string key;
        Section section;
        DeviceLocalLane lane = DeviceLocalLane::shared;
    };

    class Run;

    DeviceLocalAnswer persist(std::string key, std::function<DeviceLocalOutcome()> change);
    DeviceLocalAnswer finish(std::string key, DeviceLocalOutcome outcome);
    DeviceLocalAnswer finish_on_worker(std::string key, std::function<DeviceLocalOutcome()> work);
    DeviceLocalAnswer check_on_worker(std::string key, Section section, DeviceLocalLane lane,
                                      std::function<Refusal()> check,
                                      std::function<DeviceLocalAnswer(OperationRun&, Refusal)> then);
    void finish_check();
    DeviceLocalAnswer hand_off(OperationRequest request, Section section, DeviceLocalLane lane);
    DeviceLocalAnswer hand_off(DeviceMeshRequest request, Section section, DeviceLocalLane lane);
    DeviceLocalAnswer running(std::string key, Section section, DeviceLocalLane lane);

    bool request_waiting(const std::string& key) const;
    void withdraw_request(const std::string& key);
    void fail_handed_off(std::optional<HandedOff>& handed_off, std::string_view message);
    void settle_staging(bool pane_may_take);

    DeviceLocalCells cells_;
    DeviceLocalHost& host_;
    std::span<const OwnedOperation> operations_;
    PaneAccesses accesses_;
    std::optional<HandedOff> handed_off_;
    // Staging handed off and not yet taken: once its pane has it, the pane answers it on every
    // path, closing included, and the executor forgets it.
    std::optional<HandedOff> staging_handed_off_;

    // The key of a change on its worker: the service may be slow, or wait while polkit asks
    // the person. It cannot be called back, so it always ends with its own outcome.
    std::optional<std::string> on_worker_;
    JobSlot<DeviceLocalOutcome> worker_;
    // A check of the device on its worker; once it ends, `then` carries the operation on.
    struct Checking {
        std::string key;
        Section section;
        DeviceLocalLane lane = DeviceLocalLane::shared;
        std::function<DeviceLocalAnswer(OperationRun&, Refusal)> then;
    };
    std::optional<Checking> checking_;
    JobSlot<Refusal> checks_;
    // Input, keyboard-source and clock-format changes of the preferences document.
    PreferenceSaves<DeviceLocalOutcome> saves_;
    // The latest of them while it waits for another program's lock, so that a cancel can
    // withdraw it before anything of it lands.
    struct Persisting {
        std::string key;
        mirn::settings_store::DeferredSaveTicket ticket;
    };
    std::optional<Persisting> persisting_;
    // An operation whose pane closed while its work went on (a save waiting for another
    // program's lock): answered by that work's outcome once it is known.
    struct Outliving {
        std::string key;
        LateOutcome outcome;
    };
    std::optional<Outliving> outliving_;
};

}  // namespace settings
