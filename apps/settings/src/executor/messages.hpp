#pragma once

// The person-facing texts of the device-local executor.

#include <string_view>

#include "lib/power_labels.hpp"

namespace settings::executor_message {

// Frame.
inline constexpr std::string_view not_effect =
    "device-local settings commands must be effect operations";
inline constexpr std::string_view still_running =
    "another device-local Settings operation is still running";
inline constexpr std::string_view pane_closed =
    "the settings page closed before the operation finished";
inline constexpr std::string_view request_not_taken = "no settings page took the operation";
inline constexpr std::string_view window_closing =
    "the settings window is closing and takes no more operations";

// Input, keyboard sources, time and date.
inline constexpr std::string_view unit_interval = "input value must be between 0.0 and 1.0";
inline constexpr std::string_view unsupported_acceleration = "unsupported acceleration profile";
inline constexpr std::string_view unsupported_compose_key = "unsupported compose key";
inline constexpr std::string_view source_not_installed =
    "keyboard input source is no longer installed";
inline constexpr std::string_view source_not_active =
    "keyboard input source is not active on this device";
inline constexpr std::string_view source_already_active = "keyboard input source is already active";
inline constexpr std::string_view source_limit =
    "the maximum number of keyboard input sources is already active";
inline constexpr std::string_view source_cannot_move_up =
    "keyboard input source can no longer move up";
inline constexpr std::string_view source_cannot_move_down =
    "keyboard input source can no longer move down";
inline constexpr std::string_view source_cannot_remove =
    "keyboard input source can no longer be removed";
inline constexpr std::string_view persist_input = "could not persist input preferences: ";
inline constexpr std::string_view persist_sources = "could not persist keyboard input sources: ";
inline constexpr std::string_view persist_clock = "could not persist clock format: ";
inline constexpr std::string_view automatic_time_failed = "automatic time could not be changed: ";
inline constexpr std::string_view timezone_unavailable =
    "time zone is not available on this device";
inline constexpr std::string_view timezone_failed = "time zone could not be changed: ";

// Updates and power.
inline constexpr std::string_view unsupported_schedule = "unsupported update schedule";
inline constexpr std::string_view charge_cap_unavailable = power_refusal::charge_cap_unavailable;
inline constexpr std::string_view unsupported_profile = power_refusal::unsupported_profile;
inline constexpr std::string_view unsupported_blank = power_refusal::unsupported_blank;
inline constexpr std::string_view unsupported_lock = power_refusal::unsupported_lock;
inline constexpr std::string_view unsupported_suspend = power_refusal::unsupported_suspend;
inline constexpr std::string_view unsupported_profile_timeout =
    power_refusal::unsupported_profile_timeout;
inline constexpr std::string_view unsupported_power_action =
    power_refusal::unsupported_power_action;

// Network, Bluetooth, printers.
inline constexpr std::string_view wired_unavailable =
    "wired networking is unavailable on this device";
inline constexpr std::string_view bluetooth_gone = "Bluetooth device is no longer available";
inline constexpr std::string_view bluetooth_changed =
    "Bluetooth device state changed; refresh and try again";
inline constexpr std::string_view queue_gone = "printer queue is no longer available";
inline constexpr std::string_view queue_changed =
    "printer queue state changed; refresh and try again";
inline constexpr std::string_view job_gone = "print job is no longer available";

// Sound.
inline constexpr std::string_view output_volume = "output volume must be between 0 and 1";
inline constexpr std::string_view input_volume = "input volume must be between 0 and 1";
inline constexpr std::string_view balance = "output balance must be between 0 and 1";
inline constexpr std::string_view stream_volume = "stream volume must be between 0 and 1";
inline constexpr std::string_view audio_hardware_gone = "audio hardware is no longer available";
inline constexpr std::string_view audio_profile_gone = "audio profile is no longer available";
inline constexpr std::string_view audio_stream_gone = "audio stream is no longer available";
inline constexpr std::string_view audio_route_gone = "audio route is no longer available";
inline constexpr std::string_view audio_output_gone = "audio output device is no longer available";
inline constexpr std::string_view audio_input_gone = "audio input device is no longer available";
inline constexpr std::string_view playback_gone = "playback stream is no longer available";
inline constexpr std::string_view recording_gone = "recording stream is no longer available";

// Displays.
inline constexpr std::string_view brightness = "display brightness must be between 0 and 1";
inline constexpr std::string_view unsupported_warmth = "unsupported Night Light warmth";
inline constexpr std::string_view unsupported_scale = "unsupported display scale";
inline constexpr std::string_view unsupported_output_scale = "unsupported output scale";
inline constexpr std::string_view position_too_long = "display position label is too long";
inline constexpr std::string_view mirror_too_long = "display mirror label is too long";
inline constexpr std::string_view mode_unsupported =
    "display mode is no longer supported by that output";
inline constexpr std::string_view unsupported_orientation = "unsupported display orientation";
inline constexpr std::string_view colour_profile_gone =
    "colour profile is no longer available for that output";
inline constexpr std::string_view hdr_unavailable = "HDR is not available for that output";
inline constexpr std::string_view vrr_unavailable =
    "variable refresh rate is not available for that output";

}  // namespace settings::executor_message
