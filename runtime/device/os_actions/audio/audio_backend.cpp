#include "os_actions/audio/audio_backend.hpp"

#include <cmath>

#include "os_actions/audio/audio_pipewire.hpp"
#include "os_actions/audio/audio_simulated.hpp"
#include "os_actions/device_backend.hpp"

// The default output's level goes to the backend chosen for the process: PipeWire on the
// machine, or the simulated device when one was asked for.
namespace mirn::os_actions::audio {

const Backend& backend(Device device) {
    return backend_of<Backend>(device, {simulated::fill}, {pipewire::fill});
}

std::expected<VolumeState, Error> get_volume_state() { return backend().get_volume_state(); }

std::expected<void, Error> set_volume(float percent) {
    if (!std::isfinite(percent) || percent < 0.0F || percent > 100.0F) {
        return std::unexpected(
            Error{ErrorKind::Invalid, "output volume must be between 0 and 100 percent"});
    }
    return backend().set_volume(percent);
}

std::expected<void, Error> set_mute(bool muted) { return backend().set_mute(muted); }

std::expected<void, Error> toggle_mute() { return backend().toggle_mute(); }

}  // namespace mirn::os_actions::audio
