#pragma once

// The home-server files under the identity root: "home-peers.json" (the registrations) and
// "home-peer-health.json" (last contact per server, milliseconds since the Unix epoch). Each is
// read only when at most 1 MiB; anything unreadable or malformed counts as empty.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mirn_relay_protocol/home_peer.hpp"

namespace settings::device_mesh {

inline constexpr std::uintmax_t home_peer_file_limit = 1'048'576;

std::filesystem::path home_peers_path();
std::filesystem::path home_peer_health_path();

std::vector<mirn_relay_protocol::HomePeerRegistration> load_home_peers();
std::map<std::string, std::uint64_t> load_home_peer_health();

}  // namespace settings::device_mesh
