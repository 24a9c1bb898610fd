#pragma once

// For the implementation files of os_actions only: the Bluetooth operations on the machine's own
// adapter, through BlueZ on the system bus.

#include "os_actions/bluetooth/bluez.hpp"

namespace mirn::os_actions::bluez::system {

std::expected<std::vector<BluetoothDevice>, Error> devices();
std::expected<bool, Error> is_powered();
std::expected<bool, Error> is_scanning();

std::expected<void, Error> set_powered(bool enabled);
std::expected<void, Error> start_scan();
std::expected<void, Error> stop_scan();
std::expected<std::optional<std::string>, Error> pair(const std::string& path);
std::expected<void, Error> cancel_pairing(const std::string& path);
std::expected<void, Error> connect(const std::string& path);
std::expected<void, Error> disconnect(const std::string& path);
std::expected<void, Error> set_trusted(const std::string& path, bool trusted);
std::expected<void, Error> set_alias(const std::string& path, const std::string& alias);
std::expected<void, Error> forget(const std::string& path);

}  // namespace mirn::os_actions::bluez::system
