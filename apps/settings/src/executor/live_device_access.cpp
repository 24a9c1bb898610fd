/*
 * Builds the live DeviceAccess by binding each function member to a free function that queries the
 * system layer on every call. Each function turns the layer's records into the executor's plain
 * state types. Failures are reported differently: wired presence, Bluetooth devices, NTP and time
 * zone calls return the layer's error message; queues, jobs, time zones and audio give empty
 * lists; charge limits give none.
 */
#include "executor/live_device_access.hpp"

#include <string>
#include <utility>
#include <vector>

#include "display/live_output.hpp"
#include "input/keyboard_layouts.hpp"
#include "media/audio_graph.hpp"
#include "os_actions/battery.hpp"
#include "os_actions/bluez.hpp"
#include "os_actions/network.hpp"
#include "os_actions/printing.hpp"
#include "os_actions/time.hpp"

namespace settings {

namespace {

std::expected<bool, std::string> wired_present() {
    // An inner value in the result means a wired device was found; an outer error becomes the
    // message.
    auto wired = mirn::os_actions::network::get_wired();
    if (!wired) return std::unexpected(std::move(wired.error().message));
    return wired->has_value();
}

std::expected<std::vector<BluetoothDeviceState>, std::string> bluetooth_devices() {
    auto devices = mirn::os_actions::bluez::devices();
    if (!devices) return std::unexpected(std::move(devices.error().message));
    std::vector<BluetoothDeviceState> states;
    states.reserve(devices->size());
    // Only path, paired and connected are kept. The path is moved out of the local listing.
    for (auto& device : *devices) {
        states.push_back({std::move(device.path), device.paired, device.connected});
    }
    return states;
}

std::vector<PrintQueueState> print_queues() {
    std::vector<PrintQueueState> states;
    auto queues = mirn::os_actions::printing::queues();
    if (!queues) return states;
    for (auto& queue : *queues) {
        // Only the exact paused state reads as paused; any other queue state reads as running.
        states.push_back(
            {std::move(queue.name), queue.state == mirn::os_actions::printing::queue_paused});
    }
    return states;
}

std::vector<std::string> print_job_ids() {
    std::vector<std::string> ids;
    // On failure the list is empty, so check_job then refuses every job as gone.
    auto jobs = mirn::os_actions::printing::jobs();
    if (!jobs) return ids;
    for (auto& job : *jobs) ids.push_back(std::move(job.id));
    return ids;
}

std::optional<std::vector<std::uint32_t>> charge_limits() {
    // None when the capability cannot be read, which check_power treats as no charge cap.
    auto capability = mirn::os_actions::battery::charge_capability();
    if (!capability) return std::nullopt;
    return std::move(capability->supported_percentages);
}

std::vector<std::string> timezones() {
    auto zones = mirn::os_actions::time::list_timezones();
    return zones ? std::move(*zones) : std::vector<std::string>{};
}

std::expected<void, std::string> set_ntp(bool enabled) {
    auto done = mirn::os_actions::time::set_ntp(enabled);
    if (!done) return std::unexpected(std::move(done.error().message));
    return {};
}

std::expected<void, std::string> set_timezone(const std::string& zone) {
    auto done = mirn::os_actions::time::set_timezone(zone);
    // NotFound is tested first and given the executor's own text. Any other failure keeps the
    // layer's message.
    if (!done && done.error().kind == mirn::os_actions::ErrorKind::NotFound) {
        return std::unexpected(std::string(executor_message::timezone_unavailable));
    }
    if (!done) return std::unexpected(std::move(done.error().message));
    return {};
}

// Only the ids are kept, in enumeration order.
std::vector<std::uint32_t> node_ids(const std::vector<mirn::media::audio::AudioNode>& nodes) {
    std::vector<std::uint32_t> ids;
    for (const auto& node : nodes) ids.push_back(node.id);
    return ids;
}

std::vector<std::uint32_t> stream_ids(const std::vector<mirn::media::audio::AudioStream>& streams) {
    std::vector<std::uint32_t> ids;
    for (const auto& stream : streams) ids.push_back(stream.id);
    return ids;
}

AudioInventory audio_inventory() {
    AudioInventory inventory;
    auto graph = mirn::media::audio::enumerate();
    // A failed enumeration leaves every list empty, so every id-based audio check refuses as gone.
    if (!graph) return inventory;
    inventory.sinks = node_ids(graph->sinks);
    inventory.sources = node_ids(graph->sources);
    inventory.playback_streams = stream_ids(graph->playback_streams);
    inventory.recording_streams = stream_ids(graph->recording_streams);
    for (const auto& device : graph->devices) {
        // Each card keeps its id and, for every profile, its index and availability.
        AudioCardState card{device.id, {}};
        for (const auto& profile : device.profiles) {
            card.profiles.push_back({profile.index, profile.available});
        }
        inventory.devices.push_back(std::move(card));
    }
    return inventory;
}

// A fresh snapshot for every request, so that an output unplugged since the page was drawn is
// noticed.
std::expected<mirn::settings_store::hardware::OutputDescriptor, std::string> live_display_output(
    const std::string& connector) {
    // The error text here becomes the refusal in check_display.
    return display::require_live_display_output(
        mirn::settings_store::hardware::DisplayHardwareSnapshot::load(), connector);
}

}  // namespace

// Each call builds an independent DeviceAccess. A lambda wraps load_xkb_layouts because that name
// is overloaded and cannot be assigned alone.
DeviceAccess live_device_access() {
    DeviceAccess access;
    access.wired_present = wired_present;
    access.bluetooth_devices = bluetooth_devices;
    access.print_queues = print_queues;
    access.print_job_ids = print_job_ids;
    access.charge_limits = charge_limits;
    access.timezones = timezones;
    access.set_ntp = set_ntp;
    access.set_timezone = set_timezone;
    access.audio_inventory = audio_inventory;
    access.live_display_output = live_display_output;
    access.keyboard_layouts = [] { return input::load_xkb_layouts(); };
    return access;
}

}  // namespace settings
