#include "panes/bluetooth/bluetooth_backend.hpp"

#include <utility>

namespace settings::panes::bluetooth {
namespace {

namespace bluez = mirn::os_actions::bluez;

template <class T>
Answer<T> text_of(std::expected<T, mirn::os_actions::Error> result) {
    if (!result) return std::unexpected(std::move(result.error().message));
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        return std::move(*result);
    }
}

}  // namespace

Answer<std::vector<BluetoothDevice>> LiveBluetoothBackend::devices() {
    return text_of(bluez::devices());
}
Answer<bool> LiveBluetoothBackend::is_powered() { return text_of(bluez::is_powered()); }
Answer<bool> LiveBluetoothBackend::is_scanning() { return text_of(bluez::is_scanning()); }
Answer<void> LiveBluetoothBackend::set_powered(bool enabled) {
    return text_of(bluez::set_powered(enabled));
}
Answer<void> LiveBluetoothBackend::start_scan() { return text_of(bluez::start_scan()); }
Answer<void> LiveBluetoothBackend::stop_scan() { return text_of(bluez::stop_scan()); }
Answer<std::optional<std::string>> LiveBluetoothBackend::pair(const std::string& path) {
    return text_of(bluez::pair(path));
}
Answer<void> LiveBluetoothBackend::cancel_pairing(const std::string& path) {
    return text_of(bluez::cancel_pairing(path));
}
Answer<void> LiveBluetoothBackend::connect(const std::string& path) {
    return text_of(bluez::connect(path));
}
Answer<void> LiveBluetoothBackend::disconnect(const std::string& path) {
    return text_of(bluez::disconnect(path));
}
Answer<void> LiveBluetoothBackend::set_trusted(const std::string& path, bool trusted) {
    return text_of(bluez::set_trusted(path, trusted));
}
Answer<void> LiveBluetoothBackend::set_alias(const std::string& path, const std::string& alias) {
    return text_of(bluez::set_alias(path, alias));
}
Answer<void> LiveBluetoothBackend::forget(const std::string& path) {
    return text_of(bluez::forget(path));
}

}  // namespace settings::panes::bluetooth
