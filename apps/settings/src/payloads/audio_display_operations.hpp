/*
 * Declares the plain value structs carried by the audio and display commands and gathers each
 * namespace's structs into one std::variant, AudioOperation or DisplayOperation. Every member has
 * a default and every struct a defaulted operator==, so a default-built payload is fully set and
 * two payloads compare member by member. A default-built AudioOperation holds alternative 0,
 * SetOutputVolume with value 0.0; a default DisplayOperation holds SetBrightness with value 0.0.
 * Reordering structs in a variant's list changes their alternative indices.
 */
#pragma once

// Payloads of the audio and display commands.
// Each enumeration is a std::variant of one struct per variant, in declaration order; a
// struct without members is a unit variant. Read and write them with actions/payload.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "payloads/output_mode.hpp"

namespace settings::actions {

namespace audio {

struct SetOutputVolume {
    double value = 0.0;
    bool operator==(const SetOutputVolume&) const = default;
};
struct SetOutputMuted {
    bool muted = false;
    bool operator==(const SetOutputMuted&) const = default;
};
struct SetInputVolume {
    double value = 0.0;
    bool operator==(const SetInputVolume&) const = default;
};
struct SetBalance {
    double value = 0.0;
    bool operator==(const SetBalance&) const = default;
};
struct SetMono {
    bool enabled = false;
    bool operator==(const SetMono&) const = default;
};
// Both ids default to 0, so a default-built SetDeviceProfile names device 0 and profile 0 rather
// than none.
struct SetDeviceProfile {
    std::uint32_t device_id = 0;
    std::uint32_t profile_index = 0;
    bool operator==(const SetDeviceProfile&) const = default;
};
// Unlike RoutePlayback and RouteRecording, whose device_id is always present, RouteStream also
// carries the playback flag and allows the device to be absent.
struct RouteStream {
    std::uint32_t stream_id = 0;
    bool playback = false;
    // May be empty. The defaulted operator== compares it too, so RouteStream{1, true,
    // std::nullopt} and RouteStream{1, true, 0} are unequal.
    std::optional<std::uint32_t> device_id;
    bool operator==(const RouteStream&) const = default;
};
struct SetStreamVolume {
    std::uint32_t stream_id = 0;
    double value = 0.0;
    bool operator==(const SetStreamVolume&) const = default;
};
struct SetStreamMuted {
    std::uint32_t stream_id = 0;
    bool muted = false;
    bool operator==(const SetStreamMuted&) const = default;
};
// Has no members, so any two values compare equal and the struct encodes as a tag alone.
// ToggleMicrophoneMeter works the same way.
struct ToggleDiagnostics {
    bool operator==(const ToggleDiagnostics&) const = default;
};
struct TestChannel {
    bool left = false;
    bool operator==(const TestChannel&) const = default;
};
struct ToggleMicrophoneMeter {
    bool operator==(const ToggleMicrophoneMeter&) const = default;
};
struct SelectOutput {
    std::uint32_t device_id = 0;
    bool operator==(const SelectOutput&) const = default;
};
struct SelectInput {
    std::uint32_t device_id = 0;
    bool operator==(const SelectInput&) const = default;
};
struct RoutePlayback {
    std::uint32_t stream_id = 0;
    std::uint32_t device_id = 0;
    bool operator==(const RoutePlayback&) const = default;
};
// The last audio alternative, at index 15 of AudioOperation.
struct RouteRecording {
    std::uint32_t stream_id = 0;
    std::uint32_t device_id = 0;
    bool operator==(const RouteRecording&) const = default;
};

}  // namespace audio

// The payload of "settings.audio-operation".
using AudioOperation =
    std::variant<audio::SetOutputVolume, audio::SetOutputMuted, audio::SetInputVolume,
                 audio::SetBalance, audio::SetMono, audio::SetDeviceProfile, audio::RouteStream,
                 audio::SetStreamVolume, audio::SetStreamMuted, audio::ToggleDiagnostics,
                 audio::TestChannel, audio::ToggleMicrophoneMeter, audio::SelectOutput,
                 audio::SelectInput, audio::RoutePlayback, audio::RouteRecording>;

namespace display {

struct SetBrightness {
    double value = 0.0;
    bool operator==(const SetBrightness&) const = default;
};
struct SetAutoBrightness {
    bool enabled = false;
    bool operator==(const SetAutoBrightness&) const = default;
};
struct SetNightLight {
    bool enabled = false;
    bool operator==(const SetNightLight&) const = default;
};
struct SetNightLightTemperature {
    std::string label;
    bool operator==(const SetNightLightTemperature&) const = default;
};
// Carries the scale as a label string with no connector, while SetOutputScale below pairs a label
// with one connector.
struct SetScale {
    std::string label;
    bool operator==(const SetScale&) const = default;
};
// Like every display struct from here through SetColorProfile, keyed by a connector string that is
// empty in a default-built value.
struct SetPrimary {
    std::string connector;
    bool primary = false;
    bool operator==(const SetPrimary&) const = default;
};
struct SetOutputScale {
    std::string connector;
    std::string label;
    bool operator==(const SetOutputScale&) const = default;
};
struct SetPosition {
    std::string connector;
    std::string label;
    bool operator==(const SetPosition&) const = default;
};
struct SetMirror {
    std::string connector;
    std::string label;
    bool operator==(const SetMirror&) const = default;
};
// Carries the mode as a label string, while SetMode carries a structured OutputMode for a
// connector. SetTransformLabel and SetColorProfileLabel pair the same way with SetTransform and
// SetColorProfile.
struct SetModeLabel {
    std::string connector;
    std::string label;
    bool operator==(const SetModeLabel&) const = default;
};
struct SetTransformLabel {
    std::string connector;
    std::string label;
    bool operator==(const SetTransformLabel&) const = default;
};
struct SetColorProfileLabel {
    std::string connector;
    std::string label;
    bool operator==(const SetColorProfileLabel&) const = default;
};
struct SetEnabled {
    std::string connector;
    bool enabled = false;
    bool operator==(const SetEnabled&) const = default;
};
struct SetMode {
    std::string connector;
    OutputMode mode;
    bool operator==(const SetMode&) const = default;
};
struct SetTransform {
    std::string connector;
    // Defaults explicitly to OutputTransform::normal, so a default-built SetTransform holds a
    // named enumerator.
    OutputTransform transform = OutputTransform::normal;
    bool operator==(const SetTransform&) const = default;
};
struct SetHdr {
    std::string connector;
    bool enabled = false;
    bool operator==(const SetHdr&) const = default;
};
struct SetVrr {
    std::string connector;
    bool enabled = false;
    bool operator==(const SetVrr&) const = default;
};
struct SetColorProfile {
    std::string connector;
    // An absent profile and an empty string are distinct values, and the defaulted operator==
    // tells them apart.
    std::optional<std::string> profile;
    bool operator==(const SetColorProfile&) const = default;
};
// Apply, Confirm, Revert and Discard have no members and sit at indices 18 to 21 of
// DisplayOperation. Any two values of one of them compare equal.
struct Apply {
    bool operator==(const Apply&) const = default;
};
struct Confirm {
    bool operator==(const Confirm&) const = default;
};
struct Revert {
    bool operator==(const Revert&) const = default;
};
// Drops the staged layout: the controls show the displays as they are again.
struct Discard {
    bool operator==(const Discard&) const = default;
};

}  // namespace display

// The payload of "settings.display-operation".
using DisplayOperation =
    std::variant<display::SetBrightness, display::SetAutoBrightness, display::SetNightLight,
                 display::SetNightLightTemperature, display::SetScale, display::SetPrimary,
                 display::SetOutputScale, display::SetPosition, display::SetMirror,
                 display::SetModeLabel, display::SetTransformLabel, display::SetColorProfileLabel,
                 display::SetEnabled, display::SetMode, display::SetTransform, display::SetHdr,
                 display::SetVrr, display::SetColorProfile, display::Apply, display::Confirm,
                 display::Revert, display::Discard>;

}  // namespace settings::actions
