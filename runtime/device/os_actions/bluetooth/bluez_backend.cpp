/*
 * Routes each Bluetooth operation through the slot table of the chosen backend. `backend` hands
 * `backend_of` the simulated fill and the system's three fills. Every public function forwards its
 * arguments to the matching slot with no checks of its own, so paths and aliases reach the backend
 * as given.
 */
#include "os_actions/bluetooth/bluez_backend.hpp"

#include "os_actions/bluetooth/bluez_service.hpp"
#include "os_actions/bluetooth/bluez_simulated.hpp"
#include "os_actions/device_backend.hpp"

// Every Bluetooth operation goes to the backend chosen for the process: BlueZ on the system
// bus, or the simulated device when one was asked for.
namespace mirn::os_actions::bluez {

const Backend& backend(Device device) {
    // The system table is filled in three parts: reads, changes and pairing. Each function below
    // calls its slot without checking it for null, so between them these fills have to set every
    // slot.
    return backend_of<Backend>(device, {simulated::fill},
                               {system::fill_reads, system::fill_changes, system::fill_pairing});
}

std::expected<std::vector<BluetoothDevice>, Error> devices() { return backend().devices(); }

std::expected<bool, Error> is_powered() { return backend().is_powered(); }

std::expected<bool, Error> is_scanning() { return backend().is_scanning(); }

std::expected<void, Error> set_powered(bool enabled) { return backend().set_powered(enabled); }

std::expected<void, Error> start_scan() { return backend().start_scan(); }

std::expected<void, Error> stop_scan() { return backend().stop_scan(); }

// The optional in the value holds the reason a device paired but did not connect, and none when it
// also connected.
std::expected<std::optional<std::string>, Error> pair(const std::string& path) {
    return backend().pair(path);
}

std::expected<void, Error> cancel_pairing(const std::string& path) {
    return backend().cancel_pairing(path);
}

std::expected<void, Error> connect(const std::string& path) { return backend().connect(path); }

std::expected<void, Error> disconnect(const std::string& path) {
    return backend().disconnect(path);
}

std::expected<void, Error> set_trusted(const std::string& path, bool trusted) {
    return backend().set_trusted(path, trusted);
}

// An empty alias is passed on as well; its meaning of restoring the device's own name belongs to
// the backend.
std::expected<void, Error> set_alias(const std::string& path, const std::string& alias) {
    return backend().set_alias(path, alias);
}

std::expected<void, Error> forget(const std::string& path) { return backend().forget(path); }

}  // namespace mirn::os_actions::bluez
