#include "os_actions/bluetooth/bluez.hpp"
#include "os_actions/bluetooth/bluez_service.hpp"
#include "os_actions/bluetooth/bluez_simulated.hpp"
#include "os_actions/device_backend.hpp"

// Every Bluetooth operation goes to the backend chosen for the process: BlueZ on the system
// bus, or the simulated device when one was asked for.
namespace mirn::os_actions::bluez {

std::expected<std::vector<BluetoothDevice>, Error> devices() {
    if (simulated_device()) return simulated::devices();
    return system::devices();
}

std::expected<bool, Error> is_powered() {
    if (simulated_device()) return simulated::is_powered();
    return system::is_powered();
}

std::expected<bool, Error> is_scanning() {
    if (simulated_device()) return simulated::is_scanning();
    return system::is_scanning();
}

std::expected<void, Error> set_powered(bool enabled) {
    if (simulated_device()) return simulated::set_powered(enabled);
    return system::set_powered(enabled);
}

std::expected<void, Error> start_scan() {
    if (simulated_device()) return simulated::start_scan();
    return system::start_scan();
}

std::expected<void, Error> stop_scan() {
    if (simulated_device()) return simulated::stop_scan();
    return system::stop_scan();
}

std::expected<std::optional<std::string>, Error> pair(const std::string& path) {
    if (simulated_device()) return simulated::pair(path);
    return system::pair(path);
}

std::expected<void, Error> cancel_pairing(const std::string& path) {
    if (simulated_device()) return simulated::cancel_pairing(path);
    return system::cancel_pairing(path);
}

std::expected<void, Error> connect(const std::string& path) {
    if (simulated_device()) return simulated::connect(path);
    return system::connect(path);
}

std::expected<void, Error> disconnect(const std::string& path) {
    if (simulated_device()) return simulated::disconnect(path);
    return system::disconnect(path);
}

std::expected<void, Error> set_trusted(const std::string& path, bool trusted) {
    if (simulated_device()) return simulated::set_trusted(path, trusted);
    return system::set_trusted(path, trusted);
}

std::expected<void, Error> set_alias(const std::string& path, const std::string& alias) {
    if (simulated_device()) return simulated::set_alias(path, alias);
    return system::set_alias(path, alias);
}

std::expected<void, Error> forget(const std::string& path) {
    if (simulated_device()) return simulated::forget(path);
    return system::forget(path);
}

}  // namespace mirn::os_actions::bluez
