#pragma once

// How the relay on this device is doing, from the files it keeps: "metrics.json" in its metrics
// folder, a JSON object whose "relay_up" tells whether the relay runs, fresh for 5 seconds after
// it was written; and, for an always-on device with full copies, its replication status file.

#include <chrono>
#include <cstdint>
#include <string>

#include "relay_protocol/relay_config.hpp"

namespace settings::panes::devices_sync {

enum class RelayHealth : std::uint8_t { Offline, Online, Syncing, Ready };

// `now` is the wall clock's present time.
RelayHealth relay_health_state(const mirn::relay_protocol::RelayConfig& config,
                               std::chrono::system_clock::time_point now);

// A home peer last reached at `last_ms` (milliseconds since the Unix epoch), at `now`.
std::string last_seen_text(std::uint64_t last_ms, std::chrono::system_clock::time_point now);

}  // namespace settings::panes::devices_sync
