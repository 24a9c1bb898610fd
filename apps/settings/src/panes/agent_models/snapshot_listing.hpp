#pragma once

// The local-model snapshot the catalogue last saw, read off the UI thread (see LatestListing):
// whenever a listing finds it stale and whenever the page reads it. A reading that failed is
// kept as an answer of its own, none: the page then tells the model manager is unavailable and
// offers nothing local, and the catalogue must not go on offering models the page no longer
// shows.

#include <expected>
#include <optional>
#include <string>

#include "panes/agent_models/local_model_records.hpp"
#include "panes/kit/latest_listing.hpp"

namespace settings::panes::agent_models {

// The snapshot, or none when the model manager could not be read.
using KnownSnapshot = std::optional<LocalModelSnapshot>;

KnownSnapshot known_snapshot(const std::expected<LocalModelSnapshot, std::string>& answer);

// Asks the model manager on PATH now; blocks, so only ever on a worker.
KnownSnapshot read_known_snapshot();

LatestListing<KnownSnapshot>& snapshot_listing();

// The snapshot to list now: none before the first answer and after a failed one. Never waits.
std::optional<LocalModelSnapshot> latest_snapshot();

}  // namespace settings::panes::agent_models
