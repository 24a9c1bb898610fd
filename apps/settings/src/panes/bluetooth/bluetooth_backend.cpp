/*
 * Implements the live Bluetooth backend as thin calls into the BlueZ layer. Each operation
 * forwards to the bluez function of the same name and passes its result through with_message,
 * which turns the layer's failure into the text the pane shows. devices() also records its reading
 * in the shared bluetooth listing. That way the catalogue and the operation checks judge by what
 * the page last read.
 */
#include "panes/bluetooth/bluetooth_backend.hpp"

#include <string>
#include <utility>

#include "os_actions/service_names.hpp"
#include "panes/bluetooth/bluetooth_listing.hpp"

namespace settings::panes::bluetooth {
namespace {

namespace bluez = mirn::os_actions::bluez;
using mirn::os_actions::with_message;

}  // namespace

Answer<std::vector<BluetoothDevice>> LiveBluetoothBackend::devices() {
    // What the page reads is what the catalogue and the checks judge by next.
    std::string version = bluetooth_listing().source_version();
    Answer<std::vector<BluetoothDevice>> devices = read_bluetooth_devices();
    bluetooth_listing().remember(devices, std::move(version));
    return devices;
}
std::vector<std::string> LiveBluetoothBackend::followed_services() const {
    // Only the live backend follows any services; the base class's default follows none, so a fake
    // never learns a reading went stale.
    return mirn::os_actions::service_names::bluetooth();
}
Answer<bool> LiveBluetoothBackend::is_powered() { return with_message(bluez::is_powered()); }
Answer<bool> LiveBluetoothBackend::is_scanning() { return with_message(bluez::is_scanning()); }
Answer<void> LiveBluetoothBackend::set_powered(bool enabled) {
    return with_message(bluez::set_powered(enabled));
}
Answer<void> LiveBluetoothBackend::start_scan() { return with_message(bluez::start_scan()); }
Answer<void> LiveBluetoothBackend::stop_scan() { return with_message(bluez::stop_scan()); }
Answer<std::optional<std::string>> LiveBluetoothBackend::pair(const std::string& path) {
    return with_message(bluez::pair(path));
}
Answer<void> LiveBluetoothBackend::cancel_pairing(const std::string& path) {
    return with_message(bluez::cancel_pairing(path));
}
Answer<void> LiveBluetoothBackend::connect(const std::string& path) {
    return with_message(bluez::connect(path));
}
Answer<void> LiveBluetoothBackend::disconnect(const std::string& path) {
    return with_message(bluez::disconnect(path));
}
Answer<void> LiveBluetoothBackend::set_trusted(const std::string& path, bool trusted) {
    return with_message(bluez::set_trusted(path, trusted));
}
Answer<void> LiveBluetoothBackend::set_alias(const std::string& path, const std::string& alias) {
    return with_message(bluez::set_alias(path, alias));
}
Answer<void> LiveBluetoothBackend::forget(const std::string& path) {
    return with_message(bluez::forget(path));
}

}  // namespace settings::panes::bluetooth
