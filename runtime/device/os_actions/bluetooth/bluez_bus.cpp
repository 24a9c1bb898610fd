/*
 * Reads BlueZ's object tree and words its errors. `managed_objects` makes one `GetManagedObjects`
 * call on the root and sorts each object into adapters and devices. `first_adapter` and
 * `device_at` each take a fresh snapshot through it. `device_of` turns one device's property maps
 * into a `BluetoothDevice`, bounding its texts and taking optional values only when they have the
 * expected type. `failure` maps listed BlueZ error names to this program's kinds and texts.
 */
#include "os_actions/bluetooth/bluez_bus.hpp"

#include <algorithm>
#include <map>
#include <string_view>

#include "bounded_text/bounded_text.hpp"

namespace mirn::os_actions::bluez::daemon {
namespace {

using system_bus::Properties;
using system_bus::ServiceCall;
using system_bus::value_or;

using Interfaces = std::map<std::string, Properties>;
using Objects = std::map<sdbus::ObjectPath, Interfaces>;

// BlueZ's refusals that this program words itself; the rest keep the service's own message.
struct Known {
    std::string_view name;
    ErrorKind kind;
    std::string_view text;
};
// Searched by exact name in `failure`; if a name were listed twice, only its first entry would
// ever match.
constexpr Known kKnownErrors[] = {
    {"org.bluez.Error.NotReady", ErrorKind::Unavailable, "Bluetooth is turned off"},
    {"org.bluez.Error.Blocked", ErrorKind::Unavailable,
     "Bluetooth is blocked by a radio switch of this machine"},
    {"org.bluez.Error.AlreadyExists", ErrorKind::Conflict, "the device is already paired"},
    {"org.bluez.Error.AlreadyConnected", ErrorKind::Conflict, "the device is already connected"},
    {"org.bluez.Error.NotConnected", ErrorKind::Conflict, "the device is not connected"},
    {"org.bluez.Error.InProgress", ErrorKind::Conflict,
     "another change of this device is still in progress"},
    {"org.bluez.Error.DoesNotExist", ErrorKind::NotFound, "BlueZ no longer knows this device"},
    {"org.bluez.Error.AuthenticationFailed", ErrorKind::Failed,
     "the device did not accept the pairing"},
    {"org.bluez.Error.AuthenticationRejected", ErrorKind::Failed, "the pairing was refused"},
    {"org.bluez.Error.AuthenticationCanceled", ErrorKind::Failed, "the pairing was cancelled"},
    {"org.bluez.Error.AuthenticationTimeout", ErrorKind::Failed,
     "the device did not answer the pairing in time"},
    {"org.bluez.Error.ConnectionAttemptFailed", ErrorKind::Failed, "the device did not answer"},
};

BluetoothDevice device_of(const std::string& path, const Interfaces& interfaces) {
    // `at` throws `std::out_of_range` when there is no `Device1` interface; `managed_objects` only
    // calls this for objects that have one.
    const Properties& p = interfaces.at(kDevice);
    BluetoothDevice device;
    device.path = path;
    device.address = value_or<std::string>(p, "Address", {});
    // The alias is what the person named the device, else its own name; BlueZ fills it in
    // from the address when the device told none.
    device.name = value_or<std::string>(p, "Alias", {});
    // With no alias, the name falls back to `Name` and then to the address, so a device that told
    // nothing is shown by its address.
    if (device.name.empty()) device.name = value_or<std::string>(p, "Name", device.address);
    device.name = bounded_text::name_of(device.name);
    device.address = bounded_text::name_of(device.address);
    device.icon = bounded_text::name_of(value_or<std::string>(p, "Icon", {}));
    // RSSI is kept only when present with type `int16_t`; a value of another type leaves it unset
    // instead of throwing from `get`.
    if (const auto rssi = p.find("RSSI");
        rssi != p.end() && rssi->second.containsValueOfType<std::int16_t>()) {
        device.rssi = rssi->second.get<std::int16_t>();
    }
    // The battery comes from a separate `Battery1` interface on the same object and is kept only
    // if its `Percentage` is a `uint8_t`.
    if (const auto battery = interfaces.find(kBattery); battery != interfaces.end()) {
        const auto level = battery->second.find("Percentage");
        if (level != battery->second.end() && level->second.containsValueOfType<std::uint8_t>()) {
            device.battery = level->second.get<std::uint8_t>();
        }
    }
    device.paired = value_or<bool>(p, "Paired", false);
    device.trusted = value_or<bool>(p, "Trusted", false);
    device.connected = value_or<bool>(p, "Connected", false);
    return device;
}

}  // namespace

ManagedObjects managed_objects(ServiceCall& call) {
    // The reply lands in a `std::map` keyed by path, so objects are visited in path order, which
    // gives adapters and devices their promised order.
    const Objects objects = system_bus::first_entries<sdbus::ObjectPath, Interfaces>(
        call.object(kRootPath), kObjectManager, "GetManagedObjects");
    ManagedObjects found;
    for (const auto& [path, interfaces] : objects) {
        // One object may carry both interfaces, so the adapter and device checks are independent
        // rather than else-if.
        if (const auto adapter = interfaces.find(kAdapter); adapter != interfaces.end()) {
            found.adapters.push_back(
                Adapter{path, value_or<bool>(adapter->second, "Powered", false),
                        value_or<bool>(adapter->second, "Discovering", false)});
        }
        if (interfaces.contains(kDevice)) {
            // The device's own `Adapter` property wins; without it the parent path is used, for
            // example /a/b/dev gives /a/b.
            const std::string adapter = value_or<sdbus::ObjectPath>(
                interfaces.at(kDevice), "Adapter", sdbus::ObjectPath(adapter_of(path)));
            found.devices.emplace_back(adapter, device_of(path, interfaces));
        }
    }
    return found;
}

std::expected<Adapter, Error> first_adapter(ServiceCall& call) {
    ManagedObjects objects = managed_objects(call);
    // Each call asks BlueZ again, with nothing cached; a machine without an adapter gets
    // `no_adapter`'s `Unavailable`.
    if (objects.adapters.empty()) return std::unexpected(no_adapter());
    return std::move(objects.adapters.front());
}

std::expected<BluetoothDevice, Error> device_at(ServiceCall& call, const std::string& path) {
    ManagedObjects objects = managed_objects(call);
    for (auto& [adapter, device] : objects.devices) {
        // The device is moved out, since the snapshot is dropped on return.
        if (device.path == path) return std::move(device);
    }
    return std::unexpected(
        Error{ErrorKind::NotFound, "Bluetooth device " + path + " is not known"});
}

Error no_adapter() {
    return Error{ErrorKind::Unavailable, "this machine has no Bluetooth adapter"};
}

std::string adapter_of(const std::string& device_path) {
    const auto slash = device_path.rfind('/');
    // With no slash, or only a leading one as in "/dev", there is no parent segment, so
    // `kManagerPath` is used instead.
    if (slash == std::string::npos || slash == 0) return kManagerPath;
    return device_path.substr(0, slash);
}

Error failure(const ServiceCall& call, const sdbus::Error& error) {
    // Matches the D-Bus error name exactly; a listed name replaces BlueZ's message with the
    // table's kind and text.
    const auto known =
        std::ranges::find(kKnownErrors, std::string_view(error.getName()), &Known::name);
    if (known != std::end(kKnownErrors)) return Error{known->kind, std::string(known->text)};
    return call.failure(error);
}

}  // namespace mirn::os_actions::bluez::daemon
