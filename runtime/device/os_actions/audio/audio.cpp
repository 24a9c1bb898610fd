#include "os_actions/audio/audio.hpp"

#include <cmath>

#include "os_actions/audio/audio_pipewire.hpp"
#include "os_actions/audio/audio_simulated.hpp"
#include "os_actions/device_backend.hpp"

// The default output's level goes to the backend chosen for the process: PipeWire on the
// machine, or the simulated device when one was asked for.
namespace mirn::os_actions::audio {

std::expected<VolumeState, Error> get_volume_state() {
    if (simulated_device()) return simulated::get_volume_state();
    return pipewire::get_volume_state();
}

std::expected<void, Error> set_volume(float percent) {
    if (!std::isfinite(percent) || percent < 0.0F || percent > 100.0F) {
        return std::unexpected(
            Error{ErrorKind::Invalid, "output volume must be between 0 and 100 percent"});
    }
    if (simulated_device()) return simulated::set_volume(percent);
    return pipewire::set_volume(percent);
}

std::expected<void, Error> set_mute(bool muted) {
    if (simulated_device()) return simulated::set_mute(muted);
    return pipewire::set_mute(muted);
}

std::expected<void, Error> toggle_mute() {
    if (simulated_device()) return simulated::toggle_mute();
    return pipewire::toggle_mute();
}

}  // namespace mirn::os_actions::audio
