#pragma once

// The Sound pane's texts: outcomes it reports for operations, the status line under the Output
// card, and its warning events. "{}" takes the value or the error.

#include <string_view>

namespace settings::panes::sound::sound_text {

inline constexpr std::string_view output_volume_set = "Output volume set to {}%.";
inline constexpr std::string_view output_volume_failed = "Output volume could not be changed: {}";
inline constexpr std::string_view volume_status_failed = "Volume could not be changed: {}";
inline constexpr std::string_view input_level_set = "Input level set to {}%.";
inline constexpr std::string_view input_level_failed = "Input level could not be changed: {}";
inline constexpr std::string_view output_muted = "Output muted.";
inline constexpr std::string_view output_unmuted = "Output unmuted.";
inline constexpr std::string_view mute_failed = "Output mute could not be changed: {}";
inline constexpr std::string_view mute_status_failed = "Mute could not be changed: {}";
inline constexpr std::string_view balance_set = "Output balance set to {}%.";
inline constexpr std::string_view prefs_not_saved = "Audio preference could not be saved: {}";
inline constexpr std::string_view mono_enabled = "Mono output enabled.";
inline constexpr std::string_view mono_disabled = "Mono output disabled.";
inline constexpr std::string_view mono_on_status = "Mono output is active for this desktop session.";
inline constexpr std::string_view mono_off_status =
    "Mono output is off; the physical output is restored.";
inline constexpr std::string_view diagnostics_shown = "Speaker diagnostics shown.";
inline constexpr std::string_view diagnostics_hidden = "Speaker diagnostics hidden.";
inline constexpr std::string_view stereo_required = "Speaker test requires a stereo PipeWire sink";
inline constexpr std::string_view playing_tone = "Playing a short {}-channel tone…";
inline constexpr std::string_view left_test_started = "Left speaker test started.";
inline constexpr std::string_view right_test_started = "Right speaker test started.";
inline constexpr std::string_view speaker_test_failed = "Could not test the {} speaker: {}";
inline constexpr std::string_view speaker_test_finished = "Speaker test finished.";
inline constexpr std::string_view microphone_stopped = "Microphone test stopped; no audio was saved.";
inline constexpr std::string_view no_microphone = "No PipeWire microphone is available";
inline constexpr std::string_view microphone_started =
    "Microphone level test started for eight seconds.";
inline constexpr std::string_view microphone_failed = "Could not test the microphone: {}";
inline constexpr std::string_view microphone_finished =
    "Microphone test finished; no audio was saved.";
inline constexpr std::string_view output_device_changed = "Audio output device changed.";
inline constexpr std::string_view output_device_failed = "Output device could not be changed: {}";
inline constexpr std::string_view input_device_changed = "Audio input device changed.";
inline constexpr std::string_view input_device_failed = "Input device could not be changed: {}";
inline constexpr std::string_view route_changed = "Audio stream route changed.";
inline constexpr std::string_view route_failed = "Audio stream route could not be changed: {}";
inline constexpr std::string_view stream_volume_changed = "Audio stream volume changed.";
inline constexpr std::string_view stream_volume_failed =
    "Audio stream volume could not be changed: {}";
inline constexpr std::string_view stream_mute_changed = "Audio stream mute changed.";
inline constexpr std::string_view stream_mute_failed = "Audio stream mute could not be changed: {}";
inline constexpr std::string_view profile_changed = "Audio device profile changed.";
inline constexpr std::string_view profile_failed = "Audio device profile could not be changed: {}";
inline constexpr std::string_view profile_status_failed = "Device profile could not be changed: {}";

// What a request for something the pane no longer holds answers: the executor's own refusals,
// for the item that went away between its check and the pane's turn.
inline constexpr std::string_view hardware_gone = "audio hardware is no longer available";
inline constexpr std::string_view profile_gone = "audio profile is no longer available";
inline constexpr std::string_view stream_gone = "audio stream is no longer available";
inline constexpr std::string_view output_gone = "audio output device is no longer available";
inline constexpr std::string_view input_gone = "audio input device is no longer available";

// Warning events.
inline constexpr std::string_view dispatch_failed_event = "audio pane dispatch failed";
inline constexpr std::string_view prefs_failed_event = "failed to persist audio prefs";
inline constexpr std::string_view device_switch_failed_event = "audio pane device switch failed";
inline constexpr std::string_view route_failed_event = "audio pane stream route failed";
inline constexpr std::string_view stream_volume_failed_event = "audio pane stream volume failed";
inline constexpr std::string_view stream_mute_failed_event = "audio pane stream mute failed";
inline constexpr std::string_view profile_failed_event = "audio profile change failed";

}  // namespace settings::panes::sound::sound_text
