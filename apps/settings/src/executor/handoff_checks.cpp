/*
 * Checks whether an operation still matches the device before it is handed over, and answers a
 * Refusal: nothing to let it proceed, or the text to show. Each public check visits its operation
 * variant. Alternatives that name a queue, job, Bluetooth device, audio id or display output are
 * looked up afresh through DeviceAccess, or in the audio inventory passed in. A lookup that
 * reports an error of its own passes that error text through as the refusal. Display checks run in
 * two steps: the alternatives with a connector fetch the live output, then check_output tests the
 * operation against what that output offers.
 */
#include "executor/handoff_checks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <type_traits>

#include "display/display_labels.hpp"
#include "executor/messages.hpp"
#include "lib/overloaded.hpp"
#include "lib/power_labels.hpp"

namespace settings {

namespace {

namespace msg = executor_message;
namespace act = actions;

// Copies the message into an engaged optional, the single form every refusal here takes.
Refusal refuse(std::string_view message) { return std::string(message); }

// Linear, exact and case-sensitive comparison, so "daily" does not match "Daily".
bool one_of(std::string_view value, std::span<const std::string_view> allowed) {
    return std::ranges::find(allowed, value) != allowed.end();
}

// The only schedule texts check_update lets through.
constexpr std::array<std::string_view, 3> kSchedules = {"System schedule", "Daily", "Weekly"};

// Turns a condition into the usual answer: true gives no refusal, false gives the message.
Refusal require(bool allowed, std::string_view message) {
    return allowed ? Refusal{} : refuse(message);
}

// An action is accepted exactly when power_action_index recognises its text. This is shared by the
// lid, power-key and critical actions.
Refusal check_power_action(std::string_view action) {
    return require(power_action_index(action).has_value(), msg::unsupported_power_action);
}

bool contains(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
    return std::ranges::find(ids, id) != ids.end();
}

// Answers a pointer into `queues` for the first queue with that exact name, or nullptr. The
// pointer is only valid while the vector lives.
const PrintQueueState* find_printer_queue(const std::vector<PrintQueueState>& queues,
                                          std::string_view name) {
    auto found = std::ranges::find(queues, name, &PrintQueueState::name);
    return found == queues.end() ? nullptr : &*found;
}

// Same lookup as find_printer_queue, by object path, with the same lifetime rule for the pointer.
const BluetoothDeviceState* find_bluetooth_device(const std::vector<BluetoothDeviceState>& devices,
                                                  std::string_view path) {
    auto found = std::ranges::find(devices, path, &BluetoothDeviceState::path);
    return found == devices.end() ? nullptr : &*found;
}

// Three outcomes in order: the device list query fails and its message is the refusal; the path is
// not listed, so bluetooth_gone; the device is listed but `allowed` rejects its current state, so
// bluetooth_changed. The captureless lambdas in check_bluetooth convert to the plain function
// pointer taken here.
Refusal check_bluetooth_device(const DeviceAccess& device, const std::string& path,
                               bool (*allowed)(const BluetoothDeviceState&)) {
    auto devices = device.bluetooth_devices();
    if (!devices) return devices.error();
    const BluetoothDeviceState* found = find_bluetooth_device(*devices, path);
    if (found == nullptr) return refuse(msg::bluetooth_gone);
    return require(allowed(*found), msg::bluetooth_changed);
}

// An empty `enabling` skips the state test and only requires the queue to exist. For example,
// enabling true against a paused queue passes, because true != true is false. Enabling true
// against a queue that is running is refused as queue_changed.
Refusal check_queue(const DeviceAccess& device, const std::string& name,
                    std::optional<bool> enabling) {
    // This query has no error channel: a failed listing arrives as an empty vector, so every name
    // then reads as gone.
    auto queues = device.print_queues();
    const PrintQueueState* queue = find_printer_queue(queues, name);
    if (queue == nullptr) return refuse(msg::queue_gone);
    // Enabling is offered while a queue is paused, pausing while it is not.
    if (enabling && *enabling != queue->paused) return refuse(msg::queue_changed);
    return std::nullopt;
}

Refusal check_job(const DeviceAccess& device, const std::string& id) {
    // Ids are compared as whole strings. An empty job list refuses every id as gone.
    auto jobs = device.print_job_ids();
    return require(std::ranges::find(jobs, id) != jobs.end(), msg::job_gone);
}

// A stream id counts if it is in either the playback or the recording list.
bool is_stream(const AudioInventory& graph, std::uint32_t id) {
    return contains(graph.playback_streams, id) || contains(graph.recording_streams, id);
}

}  // namespace

bool in_unit_range(double value) { return std::isfinite(value) && value >= 0.0 && value <= 1.0; }

Refusal check_update(const act::UpdateOperation& operation) {
    // Only SetSchedule is checked. Every other update operation passes.
    if (const auto* schedule = std::get_if<act::update::SetSchedule>(&operation)) {
        return require(one_of(schedule->schedule, kSchedules), msg::unsupported_schedule);
    }
    return std::nullopt;
}

Refusal check_power(const act::PowerOperation& operation, const DeviceAccess& device) {
    // Unlike the other visitors, this one has no catch-all lambda; each power alternative has its
    // own handler.
    return std::visit(
        Overloaded{
            [&](const act::power::SetChargeLimit& op) -> Refusal {
                // No limits list means the device offers no charge cap, and the request is
                // refused. The percent must be one of the listed values exactly: with 60, 80 and
                // 100 listed, 75 is refused.
                auto limits = device.charge_limits();
                return require(limits && contains(*limits, op.percent),
                               msg::charge_cap_unavailable);
            },
            [](const act::power::SetProfile& op) {
                return require(power_profile_from_label(op.profile).has_value(),
                               msg::unsupported_profile);
            },
            [](const act::power::SetAutoSuspend&) -> Refusal { return std::nullopt; },
            [](const act::power::SetBlankTimeout& op) {
                return require(idle_minutes_from_label(op.label).has_value(),
                               msg::unsupported_blank);
            },
            [](const act::power::SetLockTimeout& op) {
                return require(idle_minutes_from_label(op.label).has_value(),
                               msg::unsupported_lock);
            },
            [](const act::power::SetSuspendTimeout& op) -> Refusal {
                // The label is tested before the profile word, so a bad label reports
                // unsupported_suspend even when the profile is also unknown.
                if (!suspend_minutes_from_label(op.label)) return refuse(msg::unsupported_suspend);
                return require(one_of(op.profile, suspend_profile_words()),
                               msg::unsupported_profile_timeout);
            },
            [](const act::power::SetLidAction& op) { return check_power_action(op.action); },
            [](const act::power::SetPowerKeyAction& op) { return check_power_action(op.action); },
            [](const act::power::SetCriticalAction& op) { return check_power_action(op.action); },
        },
        operation);
}

Refusal check_network(const act::NetworkOperation& operation, const DeviceAccess& device) {
    // Only SetWiredEnabled needs the device. If the query fails, its message is the refusal; if no
    // wired device is present, the refusal is wired_unavailable.
    if (!std::holds_alternative<act::network::SetWiredEnabled>(operation)) return std::nullopt;
    auto wired = device.wired_present();
    if (!wired) return wired.error();
    return require(*wired, msg::wired_unavailable);
}

Refusal check_bluetooth(const act::BluetoothOperation& operation, const DeviceAccess& device) {
    // The state each action needs: Pair, a device not yet paired; Connect, one paired but not
    // connected; Disconnect, a connected one; Forget, a paired one. Other Bluetooth operations
    // pass.
    return std::visit(Overloaded{
                          [&](const act::bluetooth::Pair& op) {
                              return check_bluetooth_device(
                                  device, op.path, [](const auto& d) { return !d.paired; });
                          },
                          [&](const act::bluetooth::Connect& op) {
                              return check_bluetooth_device(device, op.path, [](const auto& d) {
                                  return d.paired && !d.connected;
                              });
                          },
                          [&](const act::bluetooth::Disconnect& op) {
                              return check_bluetooth_device(
                                  device, op.path, [](const auto& d) { return d.connected; });
                          },
                          [&](const act::bluetooth::Forget& op) {
                              return check_bluetooth_device(device, op.path,
                                                            [](const auto& d) { return d.paired; });
                          },
                          [](const auto&) -> Refusal { return std::nullopt; },
                      },
                      operation);
}

Refusal check_printer(const act::PrinterOperation& operation, const DeviceAccess& device) {
    return std::visit(
        Overloaded{
            [&](const act::printer::SetDefault& op) {
                // Setting a default and removing only need the queue to exist; SetEnabled also
                // compares the paused state.
                return check_queue(device, op.name, std::nullopt);
            },
            [&](const act::printer::Remove& op) {
                return check_queue(device, op.name, std::nullopt);
            },
            [&](const act::printer::SetEnabled& op) {
                return check_queue(device, op.name, op.enabled);
            },
            [&](const act::printer::CancelJob& op) { return check_job(device, op.id); },
            [&](const act::printer::RetryJob& op) { return check_job(device, op.id); },
            [](const auto&) -> Refusal { return std::nullopt; },
        },
        operation);
}

// Audio checks use the inventory snapshot passed in, not DeviceAccess, so every alternative sees
// the same graph.
Refusal check_audio(const act::AudioOperation& operation, const AudioInventory& graph) {
    return std::visit(
        Overloaded{
            [](const act::audio::SetOutputVolume& op) {
                // Output volume, input volume and balance share the 0 to 1 range test and nothing
                // more.
                return require(in_unit_range(op.value), msg::output_volume);
            },
            [](const act::audio::SetInputVolume& op) {
                return require(in_unit_range(op.value), msg::input_volume);
            },
            [](const act::audio::SetBalance& op) {
                return require(in_unit_range(op.value), msg::balance);
            },
            [&](const act::audio::SetDeviceProfile& op) -> Refusal {
                auto card = std::ranges::find(graph.devices, op.device_id, &AudioCardState::id);
                if (card == graph.devices.end()) return refuse(msg::audio_hardware_gone);
                // A profile needs a matching index and must also be marked available. An index
                // that is listed but unavailable is refused the same way as a missing one.
                bool available = std::ranges::any_of(card->profiles, [&](const auto& profile) {
                    return profile.index == op.profile_index && profile.available;
                });
                return require(available, msg::audio_profile_gone);
            },
            [&](const act::audio::RouteStream& op) -> Refusal {
                // `playback` picks both lists together: playback streams with sinks, recording
                // streams with sources.
                const auto& streams =
                    op.playback ? graph.playback_streams : graph.recording_streams;
                if (!contains(streams, op.stream_id)) return refuse(msg::audio_stream_gone);
                // With no device id, only the stream has to exist.
                if (!op.device_id) return std::nullopt;
                const auto& targets = op.playback ? graph.sinks : graph.sources;
                return require(contains(targets, *op.device_id), msg::audio_route_gone);
            },
            [&](const act::audio::SetStreamVolume& op) -> Refusal {
                // The value is tested before the stream, so an out-of-range volume for a vanished
                // stream reports stream_volume.
                if (!in_unit_range(op.value)) return refuse(msg::stream_volume);
                return require(is_stream(graph, op.stream_id), msg::audio_stream_gone);
            },
            [&](const act::audio::SetStreamMuted& op) {
                return require(is_stream(graph, op.stream_id), msg::audio_stream_gone);
            },
            [&](const act::audio::SelectOutput& op) {
                return require(contains(graph.sinks, op.device_id), msg::audio_output_gone);
            },
            [&](const act::audio::SelectInput& op) {
                return require(contains(graph.sources, op.device_id), msg::audio_input_gone);
            },
            [&](const act::audio::RoutePlayback& op) -> Refusal {
                // The stream is tested before the sink, so when both are gone the stream's message
                // wins.
                if (!contains(graph.playback_streams, op.stream_id)) {
                    return refuse(msg::playback_gone);
                }
                return require(contains(graph.sinks, op.device_id), msg::audio_output_gone);
            },
            [&](const act::audio::RouteRecording& op) -> Refusal {
                if (!contains(graph.recording_streams, op.stream_id)) {
                    return refuse(msg::recording_gone);
                }
                return require(contains(graph.sources, op.device_id), msg::audio_input_gone);
            },
            [](const auto&) -> Refusal { return std::nullopt; },
        },
        operation);
}

namespace {

// What the output itself offers, when its snapshot lists it: none lists everything.
bool offers_scale(const settings_store::hardware::OutputDescriptor& output, double factor) {
    // Offered factors match within an absolute 1e-9, so 1.25 parsed from a label equals an offered
    // 1.25 despite rounding. An output with no list accepts any factor.
    return !output.scales || std::ranges::any_of(*output.scales, [&](double offered) {
        return std::abs(offered - factor) <= 1e-9;
    });
}

bool offers_transform(const settings_store::hardware::OutputDescriptor& output,
                      settings_store::hardware::OutputTransform transform) {
    // Transforms are compared for exact equality. An output with no list accepts every transform.
    return !output.transforms ||
           std::ranges::find(*output.transforms, transform) != output.transforms->end();
}

// Checks of the variants that name an output, once the output has been found.
Refusal check_output(const act::DisplayOperation& operation,
                     const settings_store::hardware::OutputDescriptor& output) {
    // This visits the same variant again. Alternatives that need nothing from the output fall to
    // the catch-all and pass.
    return std::visit(
        Overloaded{
            [&](const act::display::SetOutputScale& op) {
                // A label that does not parse and a factor the output does not offer are refused
                // with the same message.
                const auto factor = display::scale_from_label(op.label);
                return require(factor && offers_scale(output, *factor),
                               msg::unsupported_output_scale);
            },
            [](const act::display::SetPosition& op) {
                // Position and mirror labels are only limited in byte length here; their content
                // is not checked.
                return require(op.label.size() <= display::max_output_label_bytes,
                               msg::position_too_long);
            },
            [](const act::display::SetMirror& op) {
                return require(op.label.size() <= display::max_output_label_bytes,
                               msg::mirror_too_long);
            },
            [&](const act::display::SetModeLabel& op) {
                return require(display::find_mode_by_label(output.modes, op.label).has_value(),
                               msg::mode_unsupported);
            },
            [&](const act::display::SetTransformLabel& op) {
                // The orientation label is parsed first, then the output must offer that
                // transform. Either failure gives unsupported_orientation.
                const auto transform = display::orientation_from_label(op.label);
                return require(transform && offers_transform(output, *transform),
                               msg::unsupported_orientation);
            },
            [&](const act::display::SetTransform& op) {
                // This alternative already carries the transform, so only the offer test remains.
                return require(offers_transform(output, op.transform),
                               msg::unsupported_orientation);
            },
            [&](const act::display::SetColorProfileLabel& op) {
                // The label is resolved against this output's own profile names, so a profile from
                // another output is refused.
                return require(
                    display::color_profile_from_label(op.label, output.profile_names).has_value(),
                    msg::colour_profile_gone);
            },
            [&](const act::display::SetMode& op) {
                return require(std::ranges::find(output.modes, op.mode) != output.modes.end(),
                               msg::mode_unsupported);
            },
            [&](const act::display::SetHdr&) {
                return require(output.hdr_available, msg::hdr_unavailable);
            },
            [&](const act::display::SetVrr&) {
                return require(output.vrr_available, msg::vrr_unavailable);
            },
            [&](const act::display::SetColorProfile& op) {
                // An empty profile is accepted without a lookup. A set profile must be among the
                // output's profile ids.
                return require(!op.profile || std::ranges::find(output.profile_ids, *op.profile) !=
                                                  output.profile_ids.end(),
                               msg::colour_profile_gone);
            },
            [](const auto&) -> Refusal { return std::nullopt; },
        },
        operation);
}

// Satisfied by any operation type with a `connector` member, which lets one lambda in
// check_display serve every output-naming alternative.
template <class T>
concept NamesConnector = requires(const T& op) {
    op.connector;
};

}  // namespace

Refusal check_display(const act::DisplayOperation& operation, const DeviceAccess& device) {
    // Overload choice: the three named types match exactly. Other types with a connector take the
    // constrained lambda, which is preferred over the unconstrained catch-all. Everything else
    // passes.
    return std::visit(Overloaded{
                          [](const act::display::SetBrightness& op) {
                              return require(in_unit_range(op.value), msg::brightness);
                          },
                          [](const act::display::SetNightLightTemperature& op) {
                              return require(display::warmth_from_label(op.label).has_value(),
                                             msg::unsupported_warmth);
                          },
                          [](const act::display::SetScale& op) {
                              return require(display::scale_from_label(op.label).has_value(),
                                             msg::unsupported_scale);
                          },
                          [&]<NamesConnector T>(const T& op) -> Refusal {
                              // The output is fetched afresh for each check. An unknown or
                              // unplugged connector returns the lookup's message as the refusal.
                              auto output = device.live_display_output(op.connector);
                              if (!output) return output.error();
                              return check_output(operation, *output);
                          },
                          [](const auto&) -> Refusal { return std::nullopt; },
                      },
                      operation);
}

}  // namespace settings
