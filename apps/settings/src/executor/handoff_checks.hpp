#pragma once

// The checks an operation passes before it is handed to its pane, so that a request built from
// a stale view is refused at once rather than queued. Each answers the refusal, or nothing when
// the operation may go on.

#include <optional>
#include <string>

#include "actions/payload.hpp"
#include "executor/device_access.hpp"

namespace settings {

using Refusal = std::optional<std::string>;

Refusal check_update(const actions::UpdateOperation& operation);
Refusal check_power(const actions::PowerOperation& operation, const DeviceAccess& device);
Refusal check_network(const actions::NetworkOperation& operation, const DeviceAccess& device);
Refusal check_bluetooth(const actions::BluetoothOperation& operation, const DeviceAccess& device);
Refusal check_printer(const actions::PrinterOperation& operation, const DeviceAccess& device);
Refusal check_audio(const actions::AudioOperation& operation, const AudioInventory& graph);
Refusal check_display(const actions::DisplayOperation& operation, const DeviceAccess& device);

// True for a finite value from 0 to 1, both ends included.
bool in_unit_range(double value);

}  // namespace settings
