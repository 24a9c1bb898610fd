#pragma once

// The latest snapshot the model manager answered, for the section's resource, which is built
// on the UI thread while the window must keep drawing: reading it never runs the model
// manager; an answer older than a few seconds is asked for again on the blocking pool.
// Thread-safe.

#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "panes/agent_models/local_model_records.hpp"

namespace settings::panes::agent_models {

inline constexpr std::chrono::seconds kSnapshotFreshFor{3};

// What the model manager answered last: the snapshot, or none before the first answer and
// after a failed read. Starts a refresh when the answer is stale and none is running.
std::optional<LocalModelSnapshot> latest_snapshot();

// Keeps an answer the pane's worker received, so the resource follows the page.
void remember_snapshot(const std::expected<LocalModelSnapshot, std::string>& answer);

// Forgets every answer (for tests that change the model manager between cases).
void forget_latest_snapshot();

}  // namespace settings::panes::agent_models
