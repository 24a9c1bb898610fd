#pragma once

// What the Bluetooth section offers to automation: the power switch, discovery and refresh on
// the section, and one item per device with the actions its state allows. Catalogues are built
// on the UI thread, so they list the devices as last read (bluetooth_listing), never asking
// BlueZ themselves.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "actions/action_binding.hpp"
#include "actions/resource.hpp"
#include "panes/bluetooth/bluetooth_backend.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::bluetooth {

inline constexpr std::string_view kDeviceItemPrefix = "settings.bluetooth-device:";
inline constexpr std::string_view kDeviceItemKind = "settings.bluetooth-device";
inline constexpr std::size_t kMaxDeviceItems = 256;

inline constexpr std::string_view kPowerAction = "bluetooth";
inline constexpr std::string_view kScanAction = "scan";
inline constexpr std::string_view kRefreshAction = "refresh";
inline constexpr std::string_view kPairAction = "pair";
inline constexpr std::string_view kConnectAction = "connect";
inline constexpr std::string_view kDisconnectAction = "disconnect";
inline constexpr std::string_view kForgetAction = "forget";

// "settings.bluetooth-device:" and the device's object path.
std::string device_item_id(std::string_view path);

// A device's item: "pair" when unpaired, else "connect" or "disconnect" and then "forget".
mirn::actions::Resource device_item(const BluetoothDevice& device);

// The section's own actions and one item for each of the first 256 devices.
void add_bluetooth_catalogue(mirn::actions::Resource& resource,
                             std::span<const BluetoothDevice> devices);

// The pane table's catalogue: the devices as last read, none before the first reading or when
// it failed.
void bluetooth_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs& inputs);

// The section's resource, "open" first, for these devices.
mirn::actions::Resource bluetooth_resource(std::span<const BluetoothDevice> devices);

// The switch binding of that action of the section's resource; none when the resource has no
// such action.
std::optional<mirn::actions::ActionBinding<bool>> bluetooth_switch_binding(
    std::string_view action_id);

}  // namespace settings::panes::bluetooth
