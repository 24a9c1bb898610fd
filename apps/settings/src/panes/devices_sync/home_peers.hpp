#pragma once

// The home-server files under the identity root: "home-peers.json" (the registrations),
// "home-peer-health.json" (last contact per server, milliseconds since the Unix epoch) and
// "pending-home-peer-decommissions.json" (removals the relay program still owes). Each is read
// only when at most 1 MiB; anything unreadable or malformed counts as empty, and of the
// registrations the page also says why.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "relay_protocol/home_peer.hpp"

namespace settings::panes::devices_sync {

inline constexpr std::uintmax_t kHomePeerFileLimit = 1'048'576;

std::filesystem::path home_peers_path();
std::filesystem::path home_peer_health_path();
std::filesystem::path pending_decommissions_path();

struct HomePeers {
    std::vector<mirn::relay_protocol::HomePeerRegistration> registrations;
    // Why the file did not read; none when it read or is not there (no server paired yet).
    std::optional<std::string> unreadable;
};

HomePeers load_home_peers();
std::map<std::string, std::uint64_t> load_home_peer_health();

// Replaces the health file with the whole map, pretty-printed, readable by the person only; a
// file there that cannot be read (too large, a folder, no permission) is left as it is.
std::expected<void, std::string> write_home_peer_health(
    const std::map<std::string, std::uint64_t>& last_seen);

// The pending-removals file reads as a JSON array with at least one element; what the elements
// hold is the relay program's business.
bool decommissions_pending();

}  // namespace settings::panes::devices_sync
