/*
 * Turns a model-manager reading into a KnownSnapshot, a failed one becoming none, and keeps one
 * process-wide LatestListing of it, built with a three-second interval.
 */
#include "panes/agent_models/snapshot_listing.hpp"

#include <chrono>

#include "panes/agent_models/model_manager.hpp"

namespace settings::panes::agent_models {

KnownSnapshot known_snapshot(const std::expected<LocalModelSnapshot, std::string>& answer) {
    if (!answer) return std::nullopt;
    return *answer;
}

KnownSnapshot read_known_snapshot() { return known_snapshot(read_local_model_snapshot()); }

LatestListing<KnownSnapshot>& snapshot_listing() {
    static LatestListing<KnownSnapshot> listing(read_known_snapshot, std::chrono::seconds(3));
    return listing;
}

std::optional<LocalModelSnapshot> latest_snapshot() {
    // Before any answer current() is empty, and value_or folds that and a failed reading into the
    // same none.
    return snapshot_listing().current().value_or(std::nullopt);
}

}  // namespace settings::panes::agent_models
