#pragma once

#include <expected>

#include "os_actions/audio/audio.hpp"

// For the implementation files of os_actions only: the default output's volume and mute on
// the machine's PipeWire, through "wpctl" on @DEFAULT_AUDIO_SINK@.
namespace mirn::os_actions::audio::pipewire {

std::expected<VolumeState, Error> get_volume_state();
// `percent` already checked to be within 0 to 100.
std::expected<void, Error> set_volume(float percent);
std::expected<void, Error> set_mute(bool muted);
std::expected<void, Error> toggle_mute();

}  // namespace mirn::os_actions::audio::pipewire
