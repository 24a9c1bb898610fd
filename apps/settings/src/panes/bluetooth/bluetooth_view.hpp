#pragma once

// The Bluetooth page: one card with the power switch in its header, the discovery and refresh
// buttons and one block per device. A pure function of the pane's state; the controls keep their
// values in the control document. UI thread only.

#include <memory>
#include <optional>

#include "actions/action_binding.hpp"
#include "collab/document.hpp"
#include "panes/bluetooth/bluetooth_state.hpp"
#include "toolkit/widget.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::bluetooth {

inline constexpr std::string_view kPowerToggleName = "settings.bluetooth.toggle";
inline constexpr std::string_view kPowerToggleId = "bluetooth.toggle";
inline constexpr std::string_view kScanButtonId = "settings.bluetooth.scan";
inline constexpr std::string_view kRefreshButtonId = "settings.bluetooth.refresh";

// `power` is the switch's binding; without one the switch is shown unbound. The status line is
// not part of it: the pane says it under `status_control`.
// `heights`, kept by the pane, places the devices of a page built anew where the last one had
// them.
mirn::toolkit::WidgetBox bluetooth_page(
    const BluetoothState& state, mirn::collab::Document& document,
    std::optional<mirn::actions::ActionBinding<bool>> power,
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> heights = nullptr);

// The accessible id of the control the status line answers, as the page for `state` shows it:
// the control pressed, or the one in its place once it went.
std::string status_control(const BluetoothState& state);

}  // namespace settings::panes::bluetooth
