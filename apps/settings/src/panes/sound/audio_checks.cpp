/*
 * Decides whether an audio operation is refused before it is handed to the Sound pane. check_audio
 * is a pure test against an AudioInventory: it checks levels against the unit range and checks
 * that the named stream, device, card or profile is still listed. run_audio_operation chooses
 * where the inventory comes from. Operations that need no graph are tested against an empty
 * inventory. The rest use the latest reading when one exists. Before the first reading, the graph
 * is read through check_on_worker, and the section is shown only when the worker's answer arrives.
 * A graph that could not be read refuses nothing.
 */
#include "panes/sound/audio_checks.hpp"

#include <algorithm>
#include <concepts>

#include "preferences/overloaded.hpp"

namespace settings {

namespace {

namespace msg = executor_message;
namespace act = actions;

// Linear search; an empty list never contains the id.
bool lists_node(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
    return std::ranges::find(ids, id) != ids.end();
}

// A stream id counts when it appears in either direction's list.
bool is_stream(const AudioInventory& graph, std::uint32_t id) {
    return lists_node(graph.playback_streams, id) || lists_node(graph.recording_streams, id);
}

}  // namespace

// Each case returns a Refusal: none lets the operation pass, and an engaged one holds the message.
// Any operation type not named below falls to the generic case and passes unchecked.
Refusal check_audio(const act::AudioOperation& operation, const AudioInventory& graph) {
    return std::visit(
        Overloaded{
            [](const act::audio::SetOutputVolume& op) {
                return refuse_unless(in_unit_range(op.value), msg::kOutputVolume);
            },
            [](const act::audio::SetInputVolume& op) {
                return refuse_unless(in_unit_range(op.value), msg::kInputVolume);
            },
            [](const act::audio::SetBalance& op) {
                return refuse_unless(in_unit_range(op.value), msg::kBalance);
            },
            [&](const act::audio::SetDeviceProfile& op) -> Refusal {
                // The card must be listed, and the profile must be listed under its index and
                // marked available. An index that is listed but unavailable gets the same "profile
                // gone" refusal as one that is missing.
                auto card = std::ranges::find(graph.devices, op.device_id, &AudioCardState::id);
                if (card == graph.devices.end()) return refuse(msg::kAudioHardwareGone);
                bool available = std::ranges::any_of(card->profiles, [&](const auto& profile) {
                    return profile.index == op.profile_index && profile.available;
                });
                return refuse_unless(available, msg::kAudioProfileGone);
            },
            [&](const act::audio::RouteStream& op) -> Refusal {
                // The direction flag picks both lists. A playback request that names a recording
                // stream's id is refused as gone.
                const auto& streams =
                    op.playback ? graph.playback_streams : graph.recording_streams;
                if (!lists_node(streams, op.stream_id)) return refuse(msg::kAudioStreamGone);
                // No device id means the stream should follow the default, so once the stream
                // exists there is nothing more to check.
                if (!op.device_id) return std::nullopt;
                const auto& targets = op.playback ? graph.sinks : graph.sources;
                return refuse_unless(lists_node(targets, *op.device_id), msg::kAudioRouteGone);
            },
            [&](const act::audio::SetStreamVolume& op) -> Refusal {
                // The range is tested before the graph, so an out-of-range value gets the volume
                // message even when the stream is also gone. asks_audio_graph relies on this
                // order.
                if (!in_unit_range(op.value)) return refuse(msg::kStreamVolume);
                return refuse_unless(is_stream(graph, op.stream_id), msg::kAudioStreamGone);
            },
            [&](const act::audio::SetStreamMuted& op) {
                return refuse_unless(is_stream(graph, op.stream_id), msg::kAudioStreamGone);
            },
            [&](const act::audio::SelectOutput& op) {
                return refuse_unless(lists_node(graph.sinks, op.device_id), msg::kAudioOutputGone);
            },
            [&](const act::audio::SelectInput& op) {
                return refuse_unless(lists_node(graph.sources, op.device_id),
                                     msg::kAudioInputGone);
            },
            [&](const act::audio::RoutePlayback& op) -> Refusal {
                if (!lists_node(graph.playback_streams, op.stream_id)) {
                    return refuse(msg::kPlaybackGone);
                }
                return refuse_unless(lists_node(graph.sinks, op.device_id), msg::kAudioOutputGone);
            },
            [&](const act::audio::RouteRecording& op) -> Refusal {
                if (!lists_node(graph.recording_streams, op.stream_id)) {
                    return refuse(msg::kRecordingGone);
                }
                return refuse_unless(lists_node(graph.sources, op.device_id),
                                     msg::kAudioInputGone);
            },
            [](const auto&) -> Refusal { return std::nullopt; },
        },
        operation);
}

namespace {

// The changes whose check looks in the audio graph: a stream volume out of range is refused
// before the graph would be read.
bool asks_audio_graph(const act::AudioOperation& operation) {
    // An out-of-range stream volume returns false here, so it is refused by the range test against
    // an empty inventory without reading the graph. An in-range one returns true.
    return std::visit(
        Overloaded{
            [](const act::audio::SetStreamVolume& op) { return in_unit_range(op.value); },
            []<class T>(const T&) {
                // These seven types name a node, stream or card. Every other type, the level
                // setters included, is checked without a graph.
                return std::same_as<T, act::audio::SetDeviceProfile> ||
                       std::same_as<T, act::audio::RouteStream> ||
                       std::same_as<T, act::audio::SetStreamMuted> ||
                       std::same_as<T, act::audio::SelectOutput> ||
                       std::same_as<T, act::audio::SelectInput> ||
                       std::same_as<T, act::audio::RoutePlayback> ||
                       std::same_as<T, act::audio::RouteRecording>;
            },
        },
        operation);
}

// A graph that could not be read (a slow or restarting audio server) shows no node missing; the
// change itself then meets the device and says what fails.
Refusal check_against_graph(const act::AudioOperation& operation, const SoundAccess& access) {
    // With the live access this asks the audio server and blocks. With an access built from the
    // latest reading it returns the stored inventory.
    const AudioInventory graph = access.audio_inventory();
    // Whatever it lists, an unreadable graph lets the operation through.
    if (!graph.readable) return std::nullopt;
    return check_audio(operation, graph);
}

DeviceLocalAnswer run_audio_operation(OperationRun& run, std::string_view payload) {
    auto operation = act::parse_operation<act::AudioOperation>(payload);
    // A payload that does not parse is refused with the parser's own message.
    if (!operation) return operation_run::refused(std::move(operation.error().message));
    if (!asks_audio_graph(*operation)) {
        run.show_section();
        // Only range tests can refuse here, because no type that looks up ids reaches this branch.
        if (Refusal refusal = check_audio(*operation, AudioInventory{})) {
            return operation_run::refused(std::move(*refusal));
        }
        return operation_run::hand_off(run, std::move(*operation));
    }
    // The graph as last read answers at once, as the Sound page showed it.
    if (const auto known = operation_run::latest_access<SoundAccess>(run.accesses())) {
        run.show_section();
        if (Refusal refusal = check_against_graph(*operation, *known)) {
            return operation_run::refused(std::move(*refusal));
        }
        return operation_run::hand_off(run, std::move(*operation));
    }
    // check_on_worker needs the operation's key; an operation without one is refused with that
    // error.
    auto key = operation_run::key_of(*operation);
    if (!key) return operation_run::refused(std::move(key.error()));
    // Before the first reading, the audio graph is read on the worker before the section
    // changes.
    return run.check_on_worker(
        std::move(*key),
        [operation = *operation, access = run.accesses().get<SoundAccess>()] {
            // The operation is copied into both lambdas because the worker and the later answer
            // run after this call has returned. The access is taken from run while it is still
            // available.
            return check_against_graph(operation, *access);
        },
        [operation = *operation](OperationRun& later, Refusal refusal) -> DeviceLocalAnswer {
            // The section is shown before either outcome, in step with the other two branches.
            later.show_section();
            if (refusal) return operation_run::refused(std::move(*refusal));
            return operation_run::hand_off(later, operation);
        });
}

}  // namespace

std::span<const PaneOperation> sound_owned_operations() {
    // Registers the single AudioOperation type, with run_audio_operation as its runner and
    // live_sound_access bound as the access it is given.
    return one_operation<act::AudioOperation, &run_audio_operation,
                         &bind_live_access<SoundAccess, &live_sound_access>>();
}

}  // namespace settings
