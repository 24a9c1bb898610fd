#pragma once

#include <expected>

#include "os_actions/error.hpp"

// Volume and mute of the default output.
namespace mirn::os_actions::audio {

struct VolumeState {
    // From 0 to 1.
    float volume = 0.0F;
    bool muted = false;
};

std::expected<VolumeState, Error> get_volume_state();
// `percent` from 0 to 100.
std::expected<void, Error> set_volume(float percent);
std::expected<void, Error> set_mute(bool muted);
std::expected<void, Error> toggle_mute();

}  // namespace mirn::os_actions::audio
