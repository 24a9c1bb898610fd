/*
 * Puts the default output's volume and mute onto PipeWire. Reads go through `read_volume` on the
 * default sink, and every change runs `wpctl` on that sink. Each tool failure becomes this
 * module's `Error`, and `fill` puts the four functions into a backend table.
 */
#include "os_actions/audio/audio_pipewire.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "media/pipewire.hpp"

namespace mirn::os_actions::audio::pipewire {
namespace {

constexpr const char* kDefaultSink = "@DEFAULT_AUDIO_SINK@";

// No server is "unavailable"; anything else the tool said is a failure.
Error pipewire_failure(const mirn::media::audio::Error& error) {
    // Only the exact not-running message counts as absent; any other text is `Failed`, with the
    // tool's message kept.
    const bool absent = error.message == mirn::media::pipewire::kNotRunning;
    return Error{absent ? ErrorKind::Unavailable : ErrorKind::Failed, error.message};
}

std::expected<void, Error> wpctl(std::vector<std::string> args) {
    auto done = mirn::media::pipewire::run_tool("wpctl", args);
    if (!done) return std::unexpected(pipewire_failure(done.error()));
    return {};
}

std::expected<VolumeState, Error> get_volume_state() {
    auto reading = mirn::media::pipewire::read_volume(kDefaultSink);
    if (!reading) return std::unexpected(pipewire_failure(reading.error()));
    // Readings above 1 are capped, so the state stays within the 0 to 1 that `VolumeState`
    // promises.
    return VolumeState{std::min(reading->volume, 1.0F), reading->muted};
}

std::expected<void, Error> set_volume(float percent) {
    // The percent arrives already checked and becomes a fraction before `level_text` formats it,
    // for example 40 becomes 0.4.
    return wpctl({"set-volume", kDefaultSink, mirn::media::pipewire::level_text(percent / 100.0F)});
}

std::expected<void, Error> set_mute(bool muted) {
    return wpctl({"set-mute", kDefaultSink, muted ? "1" : "0"});
}

std::expected<void, Error> toggle_mute() { return wpctl({"set-mute", kDefaultSink, "toggle"}); }

}  // namespace

void fill(Backend& slots) {
    slots.get_volume_state = get_volume_state;
    slots.set_mute = set_mute;
    slots.toggle_mute = toggle_mute;
    slots.set_volume = set_volume;
}

}  // namespace mirn::os_actions::audio::pipewire
