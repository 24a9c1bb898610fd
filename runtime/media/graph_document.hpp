#pragma once

// For the implementation files of media only: the audio graph as the device document holds it.

#include <nlohmann/json.hpp>

#include "media/audio_graph.hpp"
#include "sim_device/device_state.hpp"

namespace media::audio::detail {

AudioGraph graph_from_document(const sim_device::Json& audio);

}  // namespace media::audio::detail
