/*
 * Holds the fixed texts the Sound pane reports: outcome lines for each operation, shorter
 * status-line variants, reasons for unreadable levels and streams, refusals for items that went
 * away, and warning event names. The "{}" texts are filled with fmt::runtime in
 * sound_operations.cpp. That check happens at run time, so the number of "{}" in a text must match
 * the arguments its callers pass, or formatting throws. Texts without "{}" are returned as they
 * stand.
 */
#pragma once

// The Sound pane's texts: outcomes it reports for operations, the status line under the Output
// card, and its warning events. "{}" takes the value or the error.

#include <string_view>

namespace settings::panes::sound::sound_text {

// level_text fills this "{}" with percent_text, a whole rounded percentage: an output volume of
// 0.456 gives "Output volume set to 46%.".
inline constexpr std::string_view kOutputVolumeSet = "Output volume set to {}%.";
inline constexpr std::string_view kOutputVolumeFailed = "Output volume could not be changed: {}";
// Status-line counterpart of kOutputVolumeFailed; its "{}" takes the error text.
inline constexpr std::string_view kVolumeStatusFailed = "Volume could not be changed: {}";
inline constexpr std::string_view kInputLevelSet = "Input level set to {}%.";
inline constexpr std::string_view kInputLevelFailed = "Input level could not be changed: {}";
inline constexpr std::string_view kOutputMuted = "Output muted.";
inline constexpr std::string_view kOutputUnmuted = "Output unmuted.";
inline constexpr std::string_view kMuteFailed = "Output mute could not be changed: {}";
inline constexpr std::string_view kMuteStatusFailed = "Mute could not be changed: {}";
inline constexpr std::string_view kBalanceSet = "Output balance set to {}%.";
// Written as a reason, lowercase and without a closing period, in the same form as the refusal
// texts further down.
inline constexpr std::string_view kMonoUnavailable =
    "mono output is not available: this desktop's audio session does not apply it";
inline constexpr std::string_view kBalanceUnavailable =
    "output balance is not available: this desktop's audio session does not apply it";
inline constexpr std::string_view kPrefsNotSaved = "Audio preference could not be saved: {}";
inline constexpr std::string_view kMonoEnabled = "Mono output enabled.";
inline constexpr std::string_view kMonoDisabled = "Mono output disabled.";
inline constexpr std::string_view kMonoOnStatus = "Mono output is active for this desktop session.";
inline constexpr std::string_view kMonoOffStatus =
    "Mono output is off; the physical output is restored.";
inline constexpr std::string_view kDiagnosticsShown = "Speaker diagnostics shown.";
inline constexpr std::string_view kDiagnosticsHidden = "Speaker diagnostics hidden.";
// unchanged_outcome passes this as the second argument of kSpeakerTestFailed, after "left" or
// "right".
inline constexpr std::string_view kStereoRequired = "Speaker test requires a stereo PipeWire sink";
// The "{}" takes a channel name as a single value.
inline constexpr std::string_view kPlayingTone = "Playing a short {}-channel tone…";
inline constexpr std::string_view kLeftTestStarted = "Left speaker test started.";
inline constexpr std::string_view kRightTestStarted = "Right speaker test started.";
// Takes two values in order: the side, "left" or "right", and then the reason.
inline constexpr std::string_view kSpeakerTestFailed = "Could not test the {} speaker: {}";
inline constexpr std::string_view kSpeakerTestFinished = "Speaker test finished.";
inline constexpr std::string_view kMicrophoneStopped = "Microphone test stopped; no audio was saved.";
// unchanged_outcome passes this into kMicrophoneFailed as its reason.
inline constexpr std::string_view kNoMicrophone = "No PipeWire microphone is available";
inline constexpr std::string_view kMicrophoneStarted =
    "Microphone level test started for eight seconds.";
inline constexpr std::string_view kMicrophoneFailed = "Could not test the microphone: {}";
inline constexpr std::string_view kMicrophoneFinished =
    "Microphone test finished; no audio was saved.";
inline constexpr std::string_view kOutputDeviceChanged = "Audio output device changed.";
inline constexpr std::string_view kOutputDeviceFailed = "Output device could not be changed: {}";
inline constexpr std::string_view kInputDeviceChanged = "Audio input device changed.";
inline constexpr std::string_view kInputDeviceFailed = "Input device could not be changed: {}";
inline constexpr std::string_view kRouteChanged = "Audio stream route changed.";
inline constexpr std::string_view kRouteFailed = "Audio stream route could not be changed: {}";
inline constexpr std::string_view kStreamVolumeChanged = "Audio stream volume changed.";
inline constexpr std::string_view kStreamVolumeFailed =
    "Audio stream volume could not be changed: {}";
inline constexpr std::string_view kStreamMuteChanged = "Audio stream mute changed.";
inline constexpr std::string_view kStreamMuteFailed = "Audio stream mute could not be changed: {}";
inline constexpr std::string_view kProfileChanged = "Audio device profile changed.";
inline constexpr std::string_view kProfileFailed = "Audio device profile could not be changed: {}";
inline constexpr std::string_view kProfileStatusFailed = "Device profile could not be changed: {}";

// Said once on the page when its levels could not be read: the session manager is missing, or
// the reading failed for the reason after the colon.
inline constexpr std::string_view kNoSessionManager =
    "PipeWire's session manager (WirePlumber) is not running on this system: no device is the "
    "default, and no level could be read.";
// The "{}" takes the reason the reading failed.
inline constexpr std::string_view kLevelsUnread = "Levels could not be read: {}";
// Said in place of the stream lists while the audio graph cannot be read.
inline constexpr std::string_view kStreamsUnread = "Applications could not be read.";

// What a request for something the pane no longer holds answers: the executor's own refusals,
// for the item that went away between its check and the pane's turn.
inline constexpr std::string_view kHardwareGone = "audio hardware is no longer available";
// unchanged_outcome returns this as a failure both when the card lacks the requested profile index
// and when that profile is marked unavailable.
inline constexpr std::string_view kProfileGone = "audio profile is no longer available";
// Returned when has_stream fails: the stream is missing, has the other direction, or is not
// seeded.
inline constexpr std::string_view kStreamGone = "audio stream is no longer available";
// Returned when the requested device id is not among state.lists.sinks.
inline constexpr std::string_view kOutputGone = "audio output device is no longer available";
// Returned when the requested device id is not among state.lists.sources.
inline constexpr std::string_view kInputGone = "audio input device is no longer available";

// Warning events.
inline constexpr std::string_view kDispatchFailedEvent = "audio pane dispatch failed";
// Event names take no "{}"; they are passed as they stand.
inline constexpr std::string_view kPrefsFailedEvent = "failed to persist audio prefs";
inline constexpr std::string_view kDeviceSwitchFailedEvent = "audio pane device switch failed";
inline constexpr std::string_view kRouteFailedEvent = "audio pane stream route failed";
inline constexpr std::string_view kStreamVolumeFailedEvent = "audio pane stream volume failed";
inline constexpr std::string_view kStreamMuteFailedEvent = "audio pane stream mute failed";
inline constexpr std::string_view kProfileFailedEvent = "audio profile change failed";

}  // namespace settings::panes::sound::sound_text
