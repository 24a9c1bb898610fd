#pragma once

// The Bluetooth section's pane: the adapter's power and discovery, the devices the system
// knows, and the Bluetooth operations the executor hands over, each of which it ends as
// Succeeded or Failed. Backend calls run on the UI thread, except pairing, which runs as a job
// off it. UI thread only.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "actions/payload.hpp"
#include "lib/operation_state.hpp"
#include "mirn_actions/resource.hpp"
#include "panes/bluetooth/bluetooth_backend.hpp"
#include "panes/bluetooth/bluetooth_state.hpp"
#include "panes/bluetooth/pairing_worker.hpp"
#include "panes/kit/operation_inbox.hpp"
#include "panes/kit/pane.hpp"

namespace settings::panes::bluetooth {

class BluetoothPane final : public Pane {
  public:
    // Reads the devices, power and discovery at once; a failed read gives an empty list and
    // false.
    explicit BluetoothPane(
        std::shared_ptr<BluetoothBackend> backend = std::make_shared<LiveBluetoothBackend>(),
        PairingStarter start_pairing = start_pairing_job);

    BluetoothPane& with_operation_requests(toolkit::LocalState<OperationRequest> cell);
    BluetoothPane& with_operation_status(toolkit::LocalState<OperationStatus> cell);

    const BluetoothState& state() const { return state_; }

    std::string_view type_name() const override {
        return "settings::panes::bluetooth::BluetoothPane";
    }
    std::string_view widget_name() const override { return "BluetoothPane"; }
    // The section's resource for the devices the page shows, so that its buttons' actions
    // resolve wherever the pane is hosted.
    std::vector<mirn::actions::Resource> resources() const override;

  private:
    void sync_state(toolkit::SyncContext& context) override;
    toolkit::WidgetBox view() const override;

    void seed_device(const BluetoothDevice& device);
    void receive_pairing_result();
    void take_request(const TakenOperation<actions::BluetoothOperation>& request);
    // The Bluetooth operation running now lets the presses act; otherwise only the presses
    // that no operation carries do.
    bool gate_open() const;
    void run_handlers(bool open);
    void power();
    void discovery(bool open);
    void refresh(bool open);
    void device_actions(bool open);
    void start_pairing(const BluetoothDevice& device);
    void link(const BluetoothDevice& device, bool connect);
    void change_trust(const BluetoothDevice& device, bool trusted);
    void rename(const BluetoothDevice& device);
    void forget(const BluetoothDevice& device, bool open);
    // Reads the devices, discovery and power again; a failed read keeps what was known.
    void refresh_state();
    void adopt(std::vector<BluetoothDevice> devices);
    void read_adapter();
    void finish_pairing(const std::string& path, const Answer<std::optional<std::string>>& result);
    // Publishes the outcome while the status cell shows `operation` running.
    void report(const actions::BluetoothOperation& operation, DeviceLocalOutcome outcome);
    bool running(const actions::BluetoothOperation& operation) const;

    std::shared_ptr<BluetoothBackend> backend_;
    PairingStarter start_pairing_;
    OperationInbox<actions::BluetoothOperation> inbox_;
    JobSlot<PairResult> pairing_;
    BluetoothState state_;
    // Devices whose entries the document holds.
    std::set<std::string> seeded_;
    bool needs_seed_ = true;
};

// The pane as the application shows it, with the cells it is handed.
toolkit::WidgetBox make_bluetooth_pane(std::optional<toolkit::LocalState<OperationRequest>> requests,
                                       std::optional<toolkit::LocalState<OperationStatus>> status);

}  // namespace settings::panes::bluetooth
