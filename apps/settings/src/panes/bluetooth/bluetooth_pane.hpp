#pragma once

// The Bluetooth section's pane: the adapter's power and discovery, the devices the system
// knows, and the Bluetooth operations the executor hands over, each of which it ends as
// Succeeded or Failed. Every backend call waits on the system, so none runs on the UI thread:
// the reads and changes run one after another on the pane's worker, and their results are
// applied at the next sync in the order they were asked for; pairing runs as a job of its own.
// UI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "actions/resource.hpp"
#include "collab/document.hpp"
#include "operation_state/operation_state.hpp"
#include "panes/bluetooth/bluetooth_backend.hpp"
#include "panes/bluetooth/bluetooth_state.hpp"
#include "panes/bluetooth/pairing_worker.hpp"
#include "panes/kit/job_queue.hpp"
#include "panes/kit/operation_pane.hpp"
#include "panes/kit/pane.hpp"
#include "panes/kit/reading_schedule.hpp"
#include "payloads/payload.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::bluetooth {

class BluetoothPane;
// What the worker hands back: applied to the pane on the UI thread.
using Step = std::move_only_function<void(BluetoothPane&)>;

// The devices and the adapter as one read gives them, each part with its own failure.
struct BluetoothReading {
    Answer<std::vector<BluetoothDevice>> devices;
    Answer<bool> scanning;
    Answer<bool> powered;
};

// Reads the devices and the adapter, as the worker does after every change.
BluetoothReading read_everything(BluetoothBackend& backend);

class BluetoothPane final : public OperationPane<actions::BluetoothOperation> {
  public:
    // Reads the devices, power and discovery on the worker; until they arrive the pane takes
    // no request and no press. A failed read gives an empty list and false, and the list's
    // failure is shown.
    explicit BluetoothPane(
        std::shared_ptr<BluetoothBackend> backend = std::make_shared<LiveBluetoothBackend>(),
        PairingStarter start_pairing = start_pairing_job);

    const BluetoothState& state() const { return state_; }

    std::string_view type_name() const override {
        return "settings::panes::bluetooth::BluetoothPane";
    }
    std::string_view widget_name() const override { return "BluetoothPane"; }
    // The section's resource for the devices the page shows, so that its buttons' actions
    // resolve wherever the pane is hosted.
    std::vector<mirn::actions::Resource> resources() const override;

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;

    // Gives the next devices without entries theirs, some hundreds a turn, from `seed_at_`.
    void seed_some();
    void seed_device(const BluetoothDevice& device);
    void receive_pairing_result();
    void take_request(const TakenOperation<actions::BluetoothOperation>& request);
    // A request whose handlers answered nothing, and whose work is done, ends as failed.
    void end_unanswered_request();
    // The Bluetooth operation running now lets the presses act; otherwise only the presses
    // that no operation carries do.
    bool gate_open() const;
    // `stepped` when work of the worker ended this turn.
    void run_handlers(bool open, bool stepped);
    // What comes next answers the adapter's control that keeps its press under `entry`.
    void answers_adapter(std::string_view entry);
    void power();
    void discovery(bool open);
    void refresh(bool open);
    void device_actions(bool open);
    void start_pairing(const BluetoothDevice& device);
    void link(const BluetoothDevice& device, bool connect);
    void change_trust(const BluetoothDevice& device, bool trusted);
    // A trust the device refused is said in the page's status, by the device it names.
    bool say_save_refusal_in_place(std::string_view control, std::string_view why) override;
    void rename(const BluetoothDevice& device);
    void forget(const BluetoothDevice& device, bool open);
    // Backs out of the forget asked for this device.
    void keep(const BluetoothDevice& device);
    // Runs `work` on the worker and applies the step it gives at a later sync.
    void later(std::move_only_function<Step(BluetoothBackend&)> work);
    // Reads the devices, discovery and power again on the worker.
    void refresh_state();
    // Adopts what a read gave; a failed part keeps what was known.
    void apply_reading(BluetoothReading reading);
    void adopt(std::vector<BluetoothDevice> devices);
    void read_adapter(const Answer<bool>& scanning, const Answer<bool>& powered);
    void finish_pairing(const std::string& path, const Answer<std::optional<std::string>>& result);
    // Publishes the outcome while the status cell shows `operation` running.
    void report(const actions::BluetoothOperation& operation, DeviceLocalOutcome outcome);
    // A refusal the status line already says in the page's words is not said again above it.
    bool say_refusal_in_place(std::string_view resource, std::string_view action,
                              const std::string& refusal) override;
    bool running(const actions::BluetoothOperation& operation) const;
    // A device's or the adapter's change under way, in its own words.
    std::optional<std::string> waiting_words(std::string_view resource,
                                             std::string_view action) const override;

    std::shared_ptr<BluetoothBackend> backend_;
    PairingStarter start_pairing_;
    JobSlot<PairResult> pairing_;
    BluetoothState state_;
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> device_heights_ =
        std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
    // Devices whose entries the document holds.
    std::set<std::string> seeded_;
    // Where the list holds the next device that may have no entries yet; the list's size when
    // every device has them.
    std::size_t seed_at_ = 0;
    bool needs_seed_ = true;
    // A step of this turn brought a list that differs from the one shown.
    bool devices_changed_ = false;
    // The document's heads after the last walk over the devices' entries.
    std::vector<mirn::collab::ChangeHash> walked_heads_;
    // The first read has arrived.
    bool loaded_ = false;
    // Changes asked for and not answered yet, so that the entry that asked does not ask again.
    std::optional<bool> power_asked_;
    std::set<std::string> trust_asked_;
    // The request taken last, until its handlers or the check after its work end it.
    std::optional<TakenOperation<actions::BluetoothOperation>> handed_;
    JobQueue<Step> worker_;
    // Everything is read again whenever BlueZ announces a change (a device found during
    // discovery, a connection, the adapter's power) or starts or stops.
    ReadingSchedule schedule_;
    // The failure the pane last answered while its status line said why, in the page's words.
    std::optional<std::string> failure_in_status_;
};

// The pane as the application shows it, with the cells it is handed.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::bluetooth
