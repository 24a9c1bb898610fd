#pragma once

// What the Sound pane knows and shows: the graph as last enumerated, the device lists, the
// levels and switches in effect, the per-stream and per-card values known to be applied, and
// the tests. The reading taken when the pane is made comes from a worker.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "media/audio_graph.hpp"
#include "media/audio_runtime.hpp"
#include "panes/sound/audio_backend.hpp"
#include "panes/sound/wpctl.hpp"
#include "preferences/device_prefs.hpp"

namespace settings::panes::sound {

struct SoundState {
    mirn::media::audio::AudioGraph graph;
    AudioDeviceLists lists;
    std::optional<std::string> default_sink_name;
    std::optional<std::string> default_source_name;
    mirn::media::audio_runtime::Capabilities capabilities;
    float output_volume = 0.5F;
    bool muted = false;
    // The output's volume and mute above came from a reading or a change that succeeded; until
    // then they are fallbacks, and a request is never found already in effect against them.
    bool volume_known = false;
    bool mute_known = false;
    float input_volume = 0.75F;
    // The same for the input level above.
    bool input_known = false;
    float balance = 0.5F;
    bool mono = false;
    bool diagnostics_shown = false;
    bool channel_test_running = false;
    bool meter_running = false;
    float microphone_level = 0.0F;
    // What the last press of the Output card's controls came to, under them.
    std::optional<std::string> status_text;
    // What the microphone test came to, under its button in the Input card. Its own line: a
    // speaker test that ends while the microphone is tested would otherwise take the one line
    // from under the microphone's button into the Output card above it, and the whole page
    // would move with nothing pressed.
    std::optional<std::string> input_status_text;
    // Why the audio graph cannot be read ("PipeWire is not running on this system"); none
    // while it can.
    std::optional<std::string> graph_failure;
    // Why the output's level could not be read when the pane was made; none when it was.
    std::optional<std::string> level_failure;
    // Values known to be in effect, by stream or card id.
    std::set<std::uint32_t> seeded_streams;
    std::map<std::uint32_t, std::string> stream_routes;
    std::map<std::uint32_t, float> stream_volumes;
    // The streams whose volume above was read or set; the others hold a fallback nobody reported.
    std::set<std::uint32_t> stream_volumes_known;
    std::map<std::uint32_t, bool> stream_mutes;
    std::map<std::uint32_t, std::string> card_profiles;
    bool operator==(const SoundState&) const = default;
};

// What the pane reads when it is made.
struct SoundReading {
    float output_volume = 0.5F;
    bool muted = false;
    // The two above were read, not fallbacks.
    bool output_read = false;
    float input_volume = 0.75F;
    // The input level was read, not the fallback.
    bool input_read = false;
    AudioPrefs prefs;
    mirn::media::audio::AudioGraph graph;
    AudioDeviceLists lists;
    mirn::media::audio_runtime::Capabilities capabilities;
    std::optional<std::string> graph_failure;
    // Why the output's volume and mute could not be read; none when they were.
    std::optional<std::string> level_failure;
};

// Reads the device (blocking): the output's volume and mute (0.5 and unmuted when unreadable),
// the input level (0.75 when unreadable), the preferences, the device lists and graph, the
// runtime's capabilities; then makes the preferred devices the defaults where the graph still has
// them.
SoundReading read_sound(const AudioBackend& backend);

// Sets the graph's default flags for `id` among the sinks (output) or sources, and the device
// lists' with them.
void mark_default(mirn::media::audio::AudioGraph& graph, AudioDeviceLists& lists, bool output,
                  std::uint32_t id);

// "Default" when the stream has no target, a target outside its device kind, or the current
// default; otherwise the target's display name.
std::string stream_route_label(const mirn::media::audio::AudioGraph& graph,
                               const mirn::media::audio::AudioStream& stream);

// The stream with that id, playback or recording; none when it is gone.
const mirn::media::audio::AudioStream* find_stream(const mirn::media::audio::AudioGraph& graph,
                                                   std::uint32_t id);

}  // namespace settings::panes::sound
