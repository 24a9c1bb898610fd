#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "os_actions/error.hpp"

// The Bluetooth adapter and the devices it knows.
namespace mirn::os_actions::bluez {

struct BluetoothDevice {
    // The device's object path, its identity in every call.
    std::string path;
    std::string address;
    std::string name;
    // Icon name of the device class ("audio-headphones", "input-keyboard", "phone" ...).
    std::string icon;
    std::optional<std::int16_t> rssi;
    std::optional<std::uint8_t> battery;
    bool paired = false;
    bool trusted = false;
    bool connected = false;
};

// Paired devices and the devices the last discovery found, in the adapter's order.
std::expected<std::vector<BluetoothDevice>, Error> devices();
std::expected<bool, Error> is_powered();
std::expected<bool, Error> is_scanning();

std::expected<void, Error> set_powered(bool enabled);
std::expected<void, Error> start_scan();
std::expected<void, Error> stop_scan();
// Pairs and then connects. On success the value is none when the device is also connected, or
// the reason it paired but did not connect.
std::expected<std::optional<std::string>, Error> pair(const std::string& path);
std::expected<void, Error> cancel_pairing(const std::string& path);
std::expected<void, Error> connect(const std::string& path);
std::expected<void, Error> disconnect(const std::string& path);
std::expected<void, Error> set_trusted(const std::string& path, bool trusted);
// An empty alias gives the device its own name back.
std::expected<void, Error> set_alias(const std::string& path, const std::string& alias);
std::expected<void, Error> forget(const std::string& path);

}  // namespace mirn::os_actions::bluez
