#pragma once

// For the PipeWire files of this module only: the graph from PipeWire's JSON description of its
// objects, whichever way they were collected (one "pw-dump" run, or a watch's merged changes).

#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "media/audio_graph.hpp"

namespace mirn::media::pipewire {

inline constexpr std::string_view kUnknownForm = "PipeWire described its graph in an unknown form";

// The graph the objects describe; objects of other kinds and malformed ones are passed over.
audio::AudioGraph graph_from_objects(std::span<const nlohmann::json* const> objects);

}  // namespace mirn::media::pipewire
