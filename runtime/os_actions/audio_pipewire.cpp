/*
 * Performs the same volume and mute operations through PipeWire. Reads go through
 * media::pipewire::read_volume, and changes run the wpctl tool against the default audio sink. A
 * server that is not running maps to Unavailable; any other tool error maps to Failed.
 */
#include "os_actions/audio_pipewire.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "media/pipewire.hpp"

namespace os_actions::audio::pipewire {
namespace {

// wpctl's name for whichever sink is currently the default; the tool resolves it on each call.
constexpr const char* kDefaultSink = "@DEFAULT_AUDIO_SINK@";

// No server is "unavailable"; anything else the tool said is a failure.
Error pipewire_failure(const media::audio::Error& error) {
    const bool absent = error.message == media::pipewire::kNotRunning;
    return Error{absent ? ErrorKind::Unavailable : ErrorKind::Failed, error.message};
}

std::expected<void, Error> wpctl(std::vector<std::string> args) {
    auto done = media::pipewire::run_tool("wpctl", args);
    if (!done) return std::unexpected(pipewire_failure(done.error()));
    return {};
}

}  // namespace

std::expected<VolumeState, Error> get_volume_state() {
    auto reading = media::pipewire::read_volume(kDefaultSink);
    if (!reading) return std::unexpected(pipewire_failure(reading.error()));
    // Readings above 1.0 are reported as 1.0, so callers see at most full volume.
    return VolumeState{std::min(reading->volume, 1.0F), reading->muted};
}

std::expected<void, Error> set_volume(float percent) {
    // The percent becomes a fraction for level_text; e.g. 75 is passed as 0.75.
    return wpctl({"set-volume", kDefaultSink, media::pipewire::level_text(percent / 100.0F)});
}

std::expected<void, Error> set_mute(bool muted) {
    return wpctl({"set-mute", kDefaultSink, muted ? "1" : "0"});
}

// wpctl does the toggling itself, so the current state is not read first.
std::expected<void, Error> toggle_mute() { return wpctl({"set-mute", kDefaultSink, "toggle"}); }

}  // namespace os_actions::audio::pipewire
