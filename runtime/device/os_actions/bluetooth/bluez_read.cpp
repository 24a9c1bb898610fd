#include "os_actions/bluetooth/bluez_bus.hpp"
#include "os_actions/bluetooth/bluez_service.hpp"

// What the Bluetooth page reads, through BlueZ: one look at the object manager answers each.
namespace mirn::os_actions::bluez::system {
namespace {

using system_bus::ServiceCall;

std::expected<std::vector<BluetoothDevice>, Error> devices() {
    return daemon::with_bluez(
        [](ServiceCall& call) -> std::expected<std::vector<BluetoothDevice>, Error> {
            daemon::ManagedObjects objects = daemon::managed_objects(call);
            // Without an adapter the page says so, rather than that no device is near.
            if (objects.adapters.empty()) return std::unexpected(daemon::no_adapter());
            std::vector<BluetoothDevice> list;
            const std::string& shown = objects.adapters.front().path;
            for (auto& [adapter, device] : objects.devices) {
                if (adapter == shown) list.push_back(std::move(device));
            }
            return list;
        });
}

std::expected<bool, Error> is_powered() {
    return daemon::with_bluez([](ServiceCall& call) -> std::expected<bool, Error> {
        auto adapter = daemon::first_adapter(call);
        if (!adapter) return std::unexpected(std::move(adapter.error()));
        return adapter->powered;
    });
}

std::expected<bool, Error> is_scanning() {
    return daemon::with_bluez([](ServiceCall& call) -> std::expected<bool, Error> {
        auto adapter = daemon::first_adapter(call);
        if (!adapter) return std::unexpected(std::move(adapter.error()));
        return adapter->discovering;
    });
}

}  // namespace

void fill_reads(Backend& slots) {
    slots.devices = devices;
    slots.is_powered = is_powered;
    slots.is_scanning = is_scanning;
}

}  // namespace mirn::os_actions::bluez::system
