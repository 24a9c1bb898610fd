#pragma once

// For the PipeWire files of this module only: the server's objects kept by id, as "pw-dump"
// describes them in one JSON array after another. The first array describes the graph; each
// later one gives objects that changed (a node or device whole, a metadata object with only the
// entries that changed) and {"id": N, "info": null} for one that went. A single run prints such
// later arrays too, for objects that came or went while it described the graph (another client
// connecting for a moment), so a run's output and a watch's are read alike.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>

#include "media/audio_graph.hpp"

namespace mirn::media::pipewire {

using ObjectSet = std::map<std::uint32_t, nlohmann::json>;

// Merges one array of objects into `objects`; false, changing nothing, for text that is no array.
bool merge_objects(ObjectSet& objects, std::string_view array_text);

// Whether `object` is a metadata object (the session's defaults and routes are one).
bool is_metadata(const nlohmann::json& object);

// The graph the objects describe.
audio::AudioGraph graph_of(const ObjectSet& objects);

}  // namespace mirn::media::pipewire
