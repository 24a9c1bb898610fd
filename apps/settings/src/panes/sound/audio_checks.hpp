#pragma once

// The checks an audio operation passes before the executor hands it to the Sound pane: levels in
// range, and the device, stream or profile it names still in the audio graph as last read (the
// graph is read on a worker only before the first reading has arrived).

#include <span>
#include <string_view>

#include "panes/sound/sound_access.hpp"
#include "panes/kit/operation_refusal.hpp"
#include "panes/kit/pane_operation.hpp"
#include "payloads/payload.hpp"

namespace settings {

namespace executor_message {
inline constexpr std::string_view kOutputVolume = "output volume must be between 0 and 1";
inline constexpr std::string_view kInputVolume = "input volume must be between 0 and 1";
inline constexpr std::string_view kBalance = "output balance must be between 0 and 1";
inline constexpr std::string_view kStreamVolume = "stream volume must be between 0 and 1";
inline constexpr std::string_view kAudioHardwareGone = "audio hardware is no longer available";
inline constexpr std::string_view kAudioProfileGone = "audio profile is no longer available";
inline constexpr std::string_view kAudioStreamGone = "audio stream is no longer available";
inline constexpr std::string_view kAudioRouteGone = "audio route is no longer available";
inline constexpr std::string_view kAudioOutputGone = "audio output device is no longer available";
inline constexpr std::string_view kAudioInputGone = "audio input device is no longer available";
inline constexpr std::string_view kPlaybackGone = "playback stream is no longer available";
inline constexpr std::string_view kRecordingGone = "recording stream is no longer available";
}  // namespace executor_message

Refusal check_audio(const actions::AudioOperation& operation, const AudioInventory& graph);

// The Sound pane's operation types: checked against the audio graph, then handed to its sync.
std::span<const PaneOperation> sound_owned_operations();

}  // namespace settings
