/*
 * Carries a fresh reading of the audio graph, or a failure to read it, into a new SoundState
 * copied from the one before, and then brings the control document along with it. followed_graph
 * and followed_failure both end in take_stream_and_card_values, which rebuilds every per-stream
 * and per-card map from the state's own graph, so those maps describe only the graph now held.
 * follow_document compares the earlier and later states key by key through a Follower. A Follower
 * writes a key only while the key still shows the earlier value and differs from the later one.
 * Pass follow_document the state from before and the state these functions returned.
 */
#include "panes/sound/sound_follow.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "panes/sound/sound_operations.hpp"
#include "panes/sound/sound_pane.hpp"
#include "preferences/control_doc.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::sound {
namespace {

using mirn::collab::ObjId;
using mirn::media::audio::AudioGraph;

// One control document and the rule every key follows: moved only while it shows the old value.
class Follower {
  public:
    // Holds a reference to doc, so the document must outlive the Follower; controls_ writes
    // through that same document.
    explicit Follower(mirn::collab::Document& doc) : doc_(doc), controls_(doc) {}

    // A held value more than kLevelTolerance away from `before` was moved by the person and is
    // left alone, and a held value already within tolerance of `after` needs no write. With no
    // `before`, or with the key absent, the key is written. Example: before 0.5, held 0.5, after
    // 0.7 writes 0.7; held 0.6 writes nothing. Both comparisons are made in float, after the held
    // double is cast.
    void number(const std::string& key, std::optional<float> before, float after) {
        const std::optional<double> held = doc_f64(doc_, ObjId::root(), key);
        if (before && held && std::fabs(static_cast<float>(*held) - *before) > kLevelTolerance) {
            return;
        }
        if (held && std::fabs(static_cast<float>(*held) - after) <= kLevelTolerance) return;
        (void)controls_.key(key).write_number(after);
    }
    // doc_bool gives three states. kDocAbsent never blocks the write, because it matches neither
    // kDocTrue nor kDocFalse, so a missing key always gets `after`.
    void flag(const std::string& key, std::optional<bool> before, bool after) {
        const std::uint8_t held = doc_bool(doc_, ObjId::root(), key);
        if (before && held != kDocAbsent && held != (*before ? kDocTrue : kDocFalse)) return;
        if (held == (after ? kDocTrue : kDocFalse)) return;
        (void)controls_.key(key).write_bool(after);
    }
    // A missing `after`, such as a default device name that is no longer known, writes nothing and
    // keeps whatever the key holds. Text is compared exactly, with no tolerance.
    void text(const std::string& key, const std::optional<std::string>& before,
              const std::optional<std::string>& after) {
        if (!after) return;
        const std::optional<std::string> held = doc_text(doc_, ObjId::root(), key);
        if (before && held && *held != *before) return;
        if (held == after) return;
        (void)controls_.key(key).write_text(*after);
    }

  private:
    mirn::collab::Document& doc_;
    mirn::ui::controls::ControlDocument controls_;
};

// Looks up an id in one of `before`'s maps. A stream or card that `before` lacked yields nullopt,
// so its key is written unless it already holds the new value.
template <class Map>
std::optional<typename Map::mapped_type> value_in(const Map& map, std::uint32_t id) {
    const auto found = map.find(id);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

}  // namespace

// Clears all five stream containers first, so streams no longer in the graph drop out. Playback
// and recording streams fill the same id-keyed maps, so a recording stream overwrites a playback
// stream with the same id. A stream without a volume is given 1.0 but is kept out of
// stream_volumes_known.
void take_stream_and_card_values(SoundState& state) {
    state.seeded_streams.clear();
    state.stream_routes.clear();
    state.stream_volumes.clear();
    state.stream_volumes_known.clear();
    state.stream_mutes.clear();
    for (const auto* list : {&state.graph.playback_streams, &state.graph.recording_streams}) {
        for (const auto& stream : *list) {
            state.stream_routes[stream.id] = stream_route_label(state.graph, stream);
            state.stream_volumes[stream.id] = stream.volume.value_or(1.0F);
            if (stream.volume) state.stream_volumes_known.insert(stream.id);
            state.stream_mutes[stream.id] = stream.muted;
            state.seeded_streams.insert(stream.id);
        }
    }
    // Only a card whose active_profile matches one of its own profile indices gets an entry. For
    // any other card, follow_document finds nothing and leaves its profile key untouched.
    state.card_profiles.clear();
    for (const auto& card : state.graph.devices) {
        if (!card.active_profile) continue;
        auto profile = std::ranges::find(card.profiles, *card.active_profile,
                                         &mirn::media::audio::AudioProfile::index);
        if (profile != card.profiles.end()) state.card_profiles[card.id] = profile->label;
    }
}

// Starts from a copy of `before`, so fields the graph does not carry, such as balance, mono and
// diagnostics_shown, stay as they were. Levels are clamped to 0..1: a sink volume of 1.3 is stored
// as 1.0. Without a default node, the earlier level stays in the state, but its known flag turns
// false, so follow_document skips that key. level_failure is cleared only when a default sink is
// found.
SoundState followed_graph(const SoundState& before, AudioGraph graph) {
    SoundState after = before;
    after.graph = std::move(graph);
    after.graph_failure.reset();
    after.lists = device_lists_from_graph(after.graph);
    after.default_sink_name = default_sink_name(after.lists);
    after.default_source_name = default_source_name(after.lists);
    // Without a session manager, no default sink or source is looked up, even if the graph could
    // name one.
    const bool session = after.graph.session_manager;
    const mirn::media::audio::AudioNode* sink = session ? after.graph.default_sink() : nullptr;
    const mirn::media::audio::AudioNode* source = session ? after.graph.default_source() : nullptr;
    if (sink != nullptr) {
        after.output_volume = std::clamp(sink->volume, 0.0F, 1.0F);
        after.muted = sink->muted;
        after.level_failure.reset();
    }
    after.volume_known = sink != nullptr;
    after.mute_known = sink != nullptr;
    if (source != nullptr) after.input_volume = std::clamp(source->volume, 0.0F, 1.0F);
    after.input_known = source != nullptr;
    take_stream_and_card_values(after);
    return after;
}

// The empty graph and lists make take_stream_and_card_values clear every stream and card map. The
// earlier levels, balance and mono are kept, but the levels are marked unknown.
SoundState followed_failure(const SoundState& before, std::string failure) {
    SoundState after = before;
    after.graph = AudioGraph{};
    after.lists = AudioDeviceLists{};
    after.default_sink_name.reset();
    after.default_source_name.reset();
    after.graph_failure = std::move(failure);
    after.volume_known = false;
    after.mute_known = false;
    after.input_known = false;
    take_stream_and_card_values(after);
    return after;
}

// The output volume, mute and input level keys are touched only when `after` knows them, while
// balance, mono and the device names are always followed. The per-id loops walk only `after`'s
// maps, so keys of streams or cards that went away are left in the document.
void follow_document(mirn::collab::Document& doc, const SoundState& before,
                     const SoundState& after) {
    Follower follow(doc);
    if (after.volume_known) {
        follow.number(std::string(sound_key::kVolume), before.output_volume, after.output_volume);
    }
    if (after.mute_known) follow.flag(std::string(sound_key::kMuted), before.muted, after.muted);
    if (after.input_known) {
        follow.number(std::string(sound_key::kInputVolume), before.input_volume,
                      after.input_volume);
    }
    follow.number(std::string(sound_key::kBalance), before.balance, after.balance);
    follow.flag(std::string(sound_key::kMono), before.mono, after.mono);
    follow.text(std::string(sound_key::kOutputDevice), before.default_sink_name,
                after.default_sink_name);
    follow.text(std::string(sound_key::kInputDevice), before.default_source_name,
                after.default_source_name);
    for (const auto& [id, route] : after.stream_routes) {
        follow.text(sound_key::stream_sink(id), value_in(before.stream_routes, id), route);
    }
    for (const auto& [id, volume] : after.stream_volumes) {
        follow.number(sound_key::stream_volume(id), value_in(before.stream_volumes, id), volume);
    }
    for (const auto& [id, muted] : after.stream_mutes) {
        follow.flag(sound_key::stream_muted(id), value_in(before.stream_mutes, id), muted);
    }
    for (const auto& [id, label] : after.card_profiles) {
        follow.text(sound_key::device_profile(id), value_in(before.card_profiles, id), label);
    }
}

}  // namespace settings::panes::sound
