#pragma once

#include <expected>

#include "os_actions/audio/audio.hpp"

// For the implementation files of os_actions only: the default output's volume and mute on
// the simulated device document.
namespace mirn::os_actions::audio::simulated {

std::expected<VolumeState, Error> get_volume_state();
// `percent` already checked to be within 0 to 100.
std::expected<void, Error> set_volume(float percent);
std::expected<void, Error> set_mute(bool muted);
std::expected<void, Error> toggle_mute();

}  // namespace mirn::os_actions::audio::simulated
