#pragma once

// The Bluetooth pane's access to the operating system. Every failure is the text a person
// reads. The live backend answers from the device's Bluetooth layer; tests give the pane a fake.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os_actions/bluetooth/bluez.hpp"

namespace settings::panes::bluetooth {

using BluetoothDevice = mirn::os_actions::bluez::BluetoothDevice;

template <class T>
using Answer = std::expected<T, std::string>;

// Every call blocks until the system answers. `pair` is called from the pairing worker's
// thread, the rest from the UI thread; an implementation must allow that.
class BluetoothBackend {
  public:
    virtual ~BluetoothBackend() = default;

    virtual Answer<std::vector<BluetoothDevice>> devices() = 0;
    virtual Answer<bool> is_powered() = 0;
    virtual Answer<bool> is_scanning() = 0;
    virtual Answer<void> set_powered(bool enabled) = 0;
    virtual Answer<void> start_scan() = 0;
    virtual Answer<void> stop_scan() = 0;
    // Paired: none when it also connected, else why it did not connect.
    virtual Answer<std::optional<std::string>> pair(const std::string& path) = 0;
    virtual Answer<void> cancel_pairing(const std::string& path) = 0;
    virtual Answer<void> connect(const std::string& path) = 0;
    virtual Answer<void> disconnect(const std::string& path) = 0;
    virtual Answer<void> set_trusted(const std::string& path, bool trusted) = 0;
    virtual Answer<void> set_alias(const std::string& path, const std::string& alias) = 0;
    virtual Answer<void> forget(const std::string& path) = 0;
    // The system services whose announcements mean a reading may be out of date, by bus name;
    // none by default.
    virtual std::vector<std::string> followed_services() const { return {}; }
};

// Holds no state: each call goes to the Bluetooth layer function of the same name.
class LiveBluetoothBackend final : public BluetoothBackend {
  public:
    Answer<std::vector<BluetoothDevice>> devices() override;
    Answer<bool> is_powered() override;
    Answer<bool> is_scanning() override;
    Answer<void> set_powered(bool enabled) override;
    Answer<void> start_scan() override;
    Answer<void> stop_scan() override;
    Answer<std::optional<std::string>> pair(const std::string& path) override;
    Answer<void> cancel_pairing(const std::string& path) override;
    Answer<void> connect(const std::string& path) override;
    Answer<void> disconnect(const std::string& path) override;
    Answer<void> set_trusted(const std::string& path, bool trusted) override;
    Answer<void> set_alias(const std::string& path, const std::string& alias) override;
    Answer<void> forget(const std::string& path) override;
    std::vector<std::string> followed_services() const override;
};

}  // namespace settings::panes::bluetooth
