#pragma once

// What the panes' operation checks and appliers ask of the device when the executor runs them.
// Each member is one call of the operating-system layer, seen through the fields the checks rely
// on; live_device_access() binds them to the device, tests may stand in for any.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/keyboard_layouts.hpp"
#include "settings_store/hardware/display_snapshot.hpp"

namespace settings {

namespace executor_message {
// What set_timezone fails with for a zone the device does not know.
inline constexpr std::string_view timezone_unavailable =
    "time zone is not available on this device";
}  // namespace executor_message

struct BluetoothDeviceState {
    std::string path;
    bool paired = false;
    bool connected = false;
};

struct PrintQueueState {
    std::string name;
    bool paused = false;
};

struct AudioProfileState {
    std::uint32_t index = 0;
    bool available = false;
};

struct AudioCardState {
    std::uint32_t id = 0;
    std::vector<AudioProfileState> profiles;
};

// The ids of the audio graph's nodes, streams and cards.
struct AudioInventory {
    std::vector<std::uint32_t> sinks;
    std::vector<std::uint32_t> sources;
    std::vector<std::uint32_t> playback_streams;
    std::vector<std::uint32_t> recording_streams;
    std::vector<AudioCardState> devices;
};

struct DeviceAccess {
    // True when a wired device exists; the layer's error text otherwise.
    std::function<std::expected<bool, std::string>()> wired_present;
    std::function<std::expected<std::vector<BluetoothDeviceState>, std::string>()>
        bluetooth_devices;
    // An unreadable list reads as empty.
    std::function<std::vector<PrintQueueState>()> print_queues;
    std::function<std::vector<std::string>()> print_job_ids;
    // The supported charge limits; none when charge control cannot be read or is absent.
    std::function<std::optional<std::vector<std::uint32_t>>()> charge_limits;
    // An unreadable list reads as empty.
    std::function<std::vector<std::string>()> timezones;
    std::function<std::expected<void, std::string>(bool)> set_ntp;
    // A zone the device refuses as unknown fails with executor_message::timezone_unavailable.
    std::function<std::expected<void, std::string>(const std::string&)> set_timezone;
    // An unreadable graph reads as empty: every lookup in it then fails.
    std::function<AudioInventory()> audio_inventory;
    // The live output with that connector, or "live display capabilities are unavailable" /
    // "display output is no longer available".
    std::function<std::expected<mirn::settings_store::hardware::OutputDescriptor, std::string>(
        const std::string& connector)>
        live_display_output;
    // The keyboard layout catalogue.
    std::function<std::vector<input::KeyboardLayoutEntry>()> keyboard_layouts;
};

}  // namespace settings
