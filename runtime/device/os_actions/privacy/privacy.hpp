#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media/audio_graph.hpp"

// What the device's privacy hardware reports: kill switches, the microphone mute and the
// applications using the camera or the microphone now.
namespace mirn::os_actions::privacy {

enum UseKind : std::uint8_t { use_microphone = 0, use_camera = 1 };

struct ActiveUse {
    std::string application;
    std::uint8_t kind = use_microphone;
    bool operator==(const ActiveUse&) const = default;
};

// 0 no kill switch, 1 available, 2 blocked by software, 3 blocked by hardware.
using KillSwitch = std::uint8_t;
// 0 listening allowed, 1 muted, 2 unavailable.
using MicrophoneMute = std::uint8_t;

struct PrivacyStatus {
    std::vector<ActiveUse> active_uses;
    bool camera_present = false;
    MicrophoneMute microphone_mute = 2;
    KillSwitch microphone_kill_switch = 0;
    KillSwitch camera_kill_switch = 0;
    // Why the applications recording could not be read (the audio graph did not answer); none
    // when they were. `active_uses` then holds the camera's users only.
    std::optional<std::string> microphone_uses_unread;
};

// Always an answer: what cannot be read reads as absent or unavailable.
PrivacyStatus get_privacy_status();

// The microphone half of `status` as the audio graph tells it: the default source's mute and the
// applications recording, ahead of the camera's users; a graph that could not be read leaves
// them unread. A page that follows the graph calls it with each new reading.
void take_microphone_uses(PrivacyStatus& status, const mirn::media::audio::GraphReading& graph);

}  // namespace mirn::os_actions::privacy
