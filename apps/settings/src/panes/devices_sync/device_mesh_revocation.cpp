// The pane's device rows: a revoke press asks first, the second one revokes, and cancel drops
// the pending revocation.

#include <chrono>

#include "panes/devices_sync/device_mesh_pane.hpp"
#include "panes/devices_sync/revocation.hpp"
#include "preferences/doc_flag.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::devices_sync {

void DevicesSyncPane::press_device_rows() {
    const auto root = mirn::collab::ObjId::root();
    // Revoking reloads the rows: walk the ones the step began with.
    const std::vector<FleetCertificateRow> rows = state_.fleet_rows;
    for (const FleetCertificateRow& row : rows) {
        const auto& key = row.device_public_key;
        if (doc_take_flag(document(), root, device_cancel_path(key))) {
            state_.pending_revocations.erase(key);
            state_changed();
        }
        if (!doc_take_flag(document(), root, device_revoke_path(key))) continue;
        if (state_.pending_revocations.erase(key) != 0) {
            revoke(row);
        } else if (!row.this_device && !row.revoked) {
            state_.pending_revocations.insert(key);
        }
        state_changed();
    }
}

void DevicesSyncPane::revoke(const FleetCertificateRow& row) {
    const mirn::ui::controls::ControlDocument doc(document());
    const auto reason = revocation_reason(doc.key(device_reason_path(row.device_public_key)).read_text());
    auto revoked = revoke_device(row.device_public_key, reason, std::chrono::system_clock::now());
    if (!revoked) {
        state_.fleet_error = std::move(revoked.error());
        return;
    }
    // The fleet on disk is already the new one; a failed check now only empties the list.
    auto rows = fleet_certificate_rows();
    state_.fleet_rows = rows ? std::move(*rows) : std::vector<FleetCertificateRow>{};
    state_.fleet_error.reset();
    state_.status_message = row.label + " can no longer access your workspaces";
}

}  // namespace settings::panes::devices_sync
