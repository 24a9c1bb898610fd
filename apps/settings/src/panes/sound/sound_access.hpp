#pragma once

// What the Sound pane's operation checks ask of the device: the ids of the audio graph's nodes,
// streams and cards. live_sound_access() binds it; tests may stand in.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace settings {

struct AudioProfileState {
    std::uint32_t index = 0;
    bool available = false;
};

struct AudioCardState {
    std::uint32_t id = 0;
    std::vector<AudioProfileState> profiles;
};

struct AudioInventory {
    std::vector<std::uint32_t> sinks;
    std::vector<std::uint32_t> sources;
    std::vector<std::uint32_t> playback_streams;
    std::vector<std::uint32_t> recording_streams;
    std::vector<AudioCardState> devices;
    // False when the graph could not be read: nothing can then be told missing from it.
    bool readable = true;
};

struct SoundAccess {
    // An unreadable graph reads as empty and not readable. Asks the audio server: only on a
    // worker.
    std::function<AudioInventory()> audio_inventory;
    // The same, answered from the graph as last read without asking; null before the first
    // reading.
    std::function<std::shared_ptr<const SoundAccess>()> latest;
};

SoundAccess live_sound_access();

}  // namespace settings
