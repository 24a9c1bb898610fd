/*
 * Answers audio operations from a SoundState alone and tells which two operations aim at the same
 * target. same_target matches the three route kinds by stream and direction, profiles by card,
 * stream volume and mute by stream, and channel tests by side; any other kind matches itself by
 * kind alone. unchanged_outcome reports success quoting the value in the state, or returns a
 * refusal text when the card, profile, stream or device named is not in the state. Neither
 * function changes the state.
 */
#include "panes/sound/sound_operations.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "panes/sound/sound_messages.hpp"
#include "preferences/overloaded.hpp"

namespace settings::panes::sound {
namespace {

namespace au = actions::audio;
using actions::AudioOperation;

// The common target of the three route kinds, so that same_target can compare them across kinds.
struct RouteTarget {
    std::uint32_t stream_id;
    bool playback;
};

// RoutePlayback always targets playback and RouteRecording never does, while RouteStream carries
// its own flag. Any other kind gives nullopt.
std::optional<RouteTarget> route_target(const AudioOperation& operation) {
    if (const auto* op = std::get_if<au::RouteStream>(&operation)) {
        return RouteTarget{op->stream_id, op->playback};
    }
    if (const auto* op = std::get_if<au::RoutePlayback>(&operation)) {
        return RouteTarget{op->stream_id, true};
    }
    if (const auto* op = std::get_if<au::RouteRecording>(&operation)) {
        return RouteTarget{op->stream_id, false};
    }
    return std::nullopt;
}

std::string level_text(std::string_view pattern, double fraction) {
    return fmt::format(fmt::runtime(pattern), percent_text(fraction));
}

DeviceLocalOutcome success(std::string_view text) { return DeviceLocalOutcome::success(text); }
DeviceLocalOutcome failure(std::string_view text) { return DeviceLocalOutcome::failure(text); }

// The stream must be in the graph and also in seeded_streams, and with a given `playback` its
// direction must match. A nullopt `playback` accepts either direction.
bool has_stream(const SoundState& state, std::uint32_t id, std::optional<bool> playback) {
    const mirn::media::audio::AudioStream* stream = find_stream(state.graph, id);
    return stream != nullptr && (!playback || stream->playback == *playback) &&
           state.seeded_streams.contains(id);
}

bool lists_hold(const std::vector<AudioDeviceEntry>& entries, std::uint32_t id) {
    return std::ranges::find(entries, id, &AudioDeviceEntry::id) != entries.end();
}

}  // namespace

// The same float-cast tolerance test that Follower uses: a difference no larger than
// kLevelTolerance counts as equal.
bool level_differs(double value, float in_effect) {
    return std::fabs(static_cast<float>(value) - in_effect) > kLevelTolerance;
}

// llround rounds halves away from zero: 0.125 gives 12.5 and then "13". Values outside 0..1 are
// not clamped here.
std::string percent_text(double fraction) {
    return fmt::format("{}", static_cast<long long>(std::llround(fraction * 100.0)));
}

// A route of any kind matches another route on the same stream and direction, so RouteStream{7,
// playback} matches RoutePlayback{7, …}. A non-route `a` against a route `b` fails the index
// check. Comparing index() first also guarantees that std::get on b cannot throw. Kinds without an
// id, such as two SetOutputVolume, always match.
bool same_target(const AudioOperation& a, const AudioOperation& b) {
    if (auto ra = route_target(a)) {
        auto rb = route_target(b);
        return rb && rb->stream_id == ra->stream_id && rb->playback == ra->playback;
    }
    if (a.index() != b.index()) return false;
    return std::visit(
        Overloaded{
            [&](const au::SetDeviceProfile& op) {
                return std::get<au::SetDeviceProfile>(b).device_id == op.device_id;
            },
            [&](const au::SetStreamVolume& op) {
                return std::get<au::SetStreamVolume>(b).stream_id == op.stream_id;
            },
            [&](const au::SetStreamMuted& op) {
                return std::get<au::SetStreamMuted>(b).stream_id == op.stream_id;
            },
            [&](const au::TestChannel& op) { return std::get<au::TestChannel>(b).left == op.left; },
            [](const auto&) { return true; },
        },
        a);
}

// Level and switch kinds always succeed and quote the state's current value. TestChannel and
// ToggleMicrophoneMeter always fail. The kinds that name an item fail with a refusal text when
// that item is not in the state.
DeviceLocalOutcome unchanged_outcome(const SoundState& state, const AudioOperation& operation) {
    namespace t = sound_text;
    return std::visit(
        Overloaded{
            [&](const au::SetOutputVolume&) {
                return success(level_text(t::kOutputVolumeSet, state.output_volume));
            },
            [&](const au::SetOutputMuted&) {
                return success(state.muted ? t::kOutputMuted : t::kOutputUnmuted);
            },
            [&](const au::SetInputVolume&) {
                return success(level_text(t::kInputLevelSet, state.input_volume));
            },
            [&](const au::SetBalance&) {
                return success(level_text(t::kBalanceSet, state.balance));
            },
            [&](const au::SetMono&) {
                return success(state.mono ? t::kMonoEnabled : t::kMonoDisabled);
            },
            [&](const au::SetDeviceProfile& op) {
                // A missing card reports kHardwareGone. A card that has the profile index, but
                // with that profile marked unavailable, reports kProfileGone just like an absent
                // index.
                const mirn::media::audio::AudioDevice* card =
                    state.graph.device_by_id(op.device_id);
                if (card == nullptr) return failure(t::kHardwareGone);
                const bool available = std::ranges::any_of(card->profiles, [&](const auto& p) {
                    return p.index == op.profile_index && p.available;
                });
                return available ? success(t::kProfileChanged) : failure(t::kProfileGone);
            },
            [&](const au::RouteStream& op) {
                // RouteStream checks only the stream, not a device.
                if (!has_stream(state, op.stream_id, op.playback)) return failure(t::kStreamGone);
                return success(t::kRouteChanged);
            },
            [&](const au::SetStreamVolume& op) {
                if (!has_stream(state, op.stream_id, std::nullopt)) return failure(t::kStreamGone);
                return success(t::kStreamVolumeChanged);
            },
            [&](const au::SetStreamMuted& op) {
                if (!has_stream(state, op.stream_id, std::nullopt)) return failure(t::kStreamGone);
                return success(t::kStreamMuteChanged);
            },
            [&](const au::ToggleDiagnostics&) {
                return success(state.diagnostics_shown ? t::kDiagnosticsShown
                                                       : t::kDiagnosticsHidden);
            },
            [&](const au::TestChannel& op) {
                // Always a failure, naming the side: "Could not test the left speaker: " followed
                // by kStereoRequired.
                return failure(fmt::format(fmt::runtime(t::kSpeakerTestFailed),
                                           op.left ? "left" : "right", t::kStereoRequired));
            },
            [&](const au::ToggleMicrophoneMeter&) {
                return failure(fmt::format(fmt::runtime(t::kMicrophoneFailed), t::kNoMicrophone));
            },
            [&](const au::SelectOutput& op) {
                if (!lists_hold(state.lists.sinks, op.device_id)) return failure(t::kOutputGone);
                return success(t::kOutputDeviceChanged);
            },
            [&](const au::SelectInput& op) {
                if (!lists_hold(state.lists.sources, op.device_id)) return failure(t::kInputGone);
                return success(t::kInputDeviceChanged);
            },
            [&](const au::RoutePlayback& op) {
                // The stream is checked before the device, so when both are gone the answer is
                // kStreamGone.
                if (!has_stream(state, op.stream_id, true)) return failure(t::kStreamGone);
                if (!lists_hold(state.lists.sinks, op.device_id)) return failure(t::kOutputGone);
                return success(t::kRouteChanged);
            },
            [&](const au::RouteRecording& op) {
                if (!has_stream(state, op.stream_id, false)) return failure(t::kStreamGone);
                if (!lists_hold(state.lists.sources, op.device_id)) return failure(t::kInputGone);
                return success(t::kRouteChanged);
            },
        },
        operation);
}

}  // namespace settings::panes::sound
