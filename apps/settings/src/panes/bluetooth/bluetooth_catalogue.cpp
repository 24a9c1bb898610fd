/*
 * Builds the Bluetooth section's automation catalogue. The section gets a power switch whose
 * parameter becomes a SetPowered operation, plus fixed StartScan and Refresh operations. It then
 * gets one child item per device, up to kMaxDeviceItems, with actions chosen from each device's
 * paired and connected state. The pane table's entry feeds it devices from the shared listing. The
 * switch binding is looked up on a resource built with no devices.
 */
#include "panes/bluetooth/bluetooth_catalogue.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "panes/bluetooth/bluetooth_listing.hpp"
#include "payloads/operation_commands.hpp"
#include "resources/binding_lookup.hpp"
#include "resources/spec_builders.hpp"

namespace settings::panes::bluetooth {
namespace {

namespace ma = mirn::actions;
namespace op = actions::bluetooth;
using actions::BluetoothOperation;

constexpr std::string_view kCommand = actions::command::kBluetoothOperation;

// Every action carries "device-local" and "bluetooth" before its extras: tags({"hardware"}) gives
// device-local, bluetooth, hardware.
std::vector<std::string> tags(std::initializer_list<std::string_view> extra) {
    std::vector<std::string> all{"device-local", "bluetooth"};
    for (std::string_view tag : extra) all.emplace_back(tag);
    return all;
}

auto fixed(std::string_view id, std::string_view label, const BluetoothOperation& operation,
           std::vector<std::string> flags) {
    return actions::operation_spec(std::string(id), std::string(label), kCommand, operation,
                                   std::move(flags));
}

std::expected<ma::ActionSpec, ma::ActionError> power_switch() {
    // A missing "value" argument encodes SetPowered{false}, so the switch turns power off.
    auto closure = [](const ma::ActionArgs& args) {
        const BluetoothOperation operation =
            op::SetPowered{args.boolean("value").value_or(false)};
        return actions::encode_fixed_operation(operation, kCommand);
    };
    return actions::effect_param_spec(kPowerAction, "Set Bluetooth power",
                                      actions::kSwitchDescription, kCommand,
                                      actions::switch_param(), closure, tags({"hardware"}));
}

}  // namespace

std::string device_item_id(std::string_view path) {
    return std::string(kDeviceItemPrefix) + std::string(path);
}

ma::Resource device_item(const BluetoothDevice& device) {
    ma::Resource item(device_item_id(device.path), std::string(kDeviceItemKind), device.name);
    const std::vector<std::string> live = tags({"live-device"});
    // These state rules match what check_bluetooth requires later. Pair needs unpaired, Connect
    // needs paired and not connected, Disconnect needs connected, and Forget needs paired.
    if (!device.paired) {
        return std::move(item).with_action(
            fixed(kPairAction, "Pair", op::Pair{device.path}, live));
    }
    if (device.connected) {
        item = std::move(item).with_action(
            fixed(kDisconnectAction, "Disconnect", op::Disconnect{device.path}, live));
    } else {
        item = std::move(item).with_action(
            fixed(kConnectAction, "Connect", op::Connect{device.path}, live));
    }
    auto forget = fixed(kForgetAction, "Forget device", op::Forget{device.path},
                        tags({"destructive", "live-device"}));
    // Forget is tested before use, and only it is marked destructive. If its spec fails to build,
    // the item is left without Forget instead of being dropped.
    if (forget) item = std::move(item).with_action(std::move(*forget).destructive());
    return item;
}

void add_bluetooth_catalogue(ma::Resource& resource, std::span<const BluetoothDevice> devices) {
    ma::Resource built = std::move(resource)
                             .with_action(power_switch())
                             .with_action(fixed(kScanAction, "Scan for Bluetooth devices",
                                                op::StartScan{}, tags({})))
                             .with_action(fixed(kRefreshAction, "Refresh Bluetooth devices",
                                                op::Refresh{}, tags({})));
    // Caps the items at 256. With 300 devices, the first 256 in the listing's order get items and
    // the rest get none.
    for (const BluetoothDevice& device : devices.first(std::min(devices.size(), kMaxDeviceItems))) {
        built = std::move(built).with_child(device_item(device));
    }
    resource = std::move(built);
}

namespace {

std::vector<BluetoothDevice> last_read_devices() {
    std::optional<KnownDevices> known = bluetooth_listing().current();
    // An absent reading and a failed one both give an empty list, so the section still offers its
    // own actions. The move takes from the local copy, not from the listing.
    return known && *known ? std::move(**known) : std::vector<BluetoothDevice>{};
}

}  // namespace

void bluetooth_catalogue(ma::Resource& resource, const actions::CatalogueInputs&) {
    add_bluetooth_catalogue(resource, last_read_devices());
}

ma::Resource bluetooth_resource(std::span<const BluetoothDevice> devices) {
    ma::Resource resource = actions::section_open_resource(Section::Bluetooth);
    add_bluetooth_catalogue(resource, devices);
    return resource;
}

std::optional<ma::ActionBinding<bool>> bluetooth_switch_binding(std::string_view action_id) {
    // The section's own switch: no device list is needed for it.
    return actions::switch_binding_by_id(bluetooth_resource(std::span<const BluetoothDevice>()),
                                         action_id);
}

}  // namespace settings::panes::bluetooth
