#pragma once

// For the implementation files of media only: the audio graph as the device document holds it.

#include <nlohmann/json.hpp>

#include "media/audio_graph.hpp"
#include "sim_device/device_state.hpp"

namespace mirn::media::audio::detail {

AudioGraph graph_from_document(const mirn::sim_device::Json& audio);

}  // namespace mirn::media::audio::detail
