#pragma once

// What the Sound section offers to automation: the output and input levels and switches, the
// speaker and microphone tests, the choice of devices, and one item per output, input, sound
// card with profiles to choose and application stream, all built from the audio graph as last
// read (audio_graph_listing).
// Each action becomes a "settings.audio-operation" that the executor checks and hands to the
// Sound pane. Also the bindings through which the pane's controls reach these actions. No
// widgets here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/action_binding.hpp"
#include "actions/resource.hpp"
#include "media/audio_graph.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::sound {

// The bounds that keep the resource small whatever the graph holds.
inline constexpr std::size_t kSoundChoiceLimit = 128;
inline constexpr std::size_t kSoundRouteDeviceLimit = 127;
inline constexpr std::size_t kSoundItemLimit = 256;
inline constexpr std::size_t kSoundProfileLimit = 128;

inline constexpr std::string_view kAudioOutputPrefix = "settings.audio-output:";
inline constexpr std::string_view kAudioInputPrefix = "settings.audio-input:";
inline constexpr std::string_view kAudioDevicePrefix = "settings.audio-device:";
inline constexpr std::string_view kAudioPlaybackPrefix = "settings.audio-playback:";
inline constexpr std::string_view kAudioRecordingPrefix = "settings.audio-recording:";

// The choice that lets a stream follow the default device.
inline constexpr std::string_view kDefaultRouteLabel = "Default";

// A label with the id it picks: a device's node id or a profile's index.
using LabelledId = std::pair<std::string, std::uint32_t>;

// The Sound resource for `graph`, and for the graph as last read (empty before the first
// reading and when it failed).
mirn::actions::Resource sound_resource(const mirn::media::audio::AudioGraph& graph);
mirn::actions::Resource sound_resource();

// The section's catalogue for the pane table: the actions and items of sound_resource.
void sound_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs& inputs);

// Bindings of the pane's controls; none when the action cannot be formed.
// "muted", "mono".
std::optional<mirn::actions::ActionBinding<bool>> sound_switch_binding(std::string_view action_id);
// "volume", "input-volume", "balance".
std::optional<mirn::actions::ActionBinding<double>> sound_level_binding(std::string_view action_id);
// "output-device" or "input-device" over 1 to 128 choices.
std::optional<mirn::actions::ActionBinding<std::string>> sound_device_choice_binding(
    std::string_view action_id, std::span<const LabelledId> choices);
// "diagnostics", "test-left", "test-right", "microphone-meter" of the whole resource, built
// afresh.
std::optional<mirn::actions::ActionBinding<mirn::actions::Unit>> sound_action_binding(
    std::string_view action_id);
// "profile" of one card, over 1 to 128 (label, profile index) choices.
std::optional<mirn::actions::ActionBinding<std::string>> audio_device_profile_binding(
    std::uint32_t device_id, std::span<const LabelledId> profiles);
// A stream's "route" ("Default" then at most 127 devices), "volume" and "muted".
std::optional<mirn::actions::ActionBinding<std::string>> audio_stream_route_binding(
    std::uint32_t stream_id, bool playback, const std::string& label,
    std::span<const LabelledId> devices);
std::optional<mirn::actions::ActionBinding<double>> audio_stream_volume_binding(
    std::uint32_t stream_id, bool playback, const std::string& label);
std::optional<mirn::actions::ActionBinding<bool>> audio_stream_mute_binding(
    std::uint32_t stream_id, bool playback, const std::string& label);

}  // namespace settings::panes::sound
