#include "panes/devices_sync/pair_candidate.hpp"

#include "panes/devices_sync/mesh_identifier.hpp"

namespace settings::panes::devices_sync {

std::optional<PairCandidate> read_pair_candidate(std::string_view output) {
    // One object: the reader would also take the members' values as an array.
    const std::size_t first = output.find_first_not_of(" \t\n\r");
    if (first == std::string_view::npos || output[first] != '{') return std::nullopt;
    auto candidate = mirn::json::read_bytes<PairCandidate>(output);
    if (!candidate) return std::nullopt;
    if (!valid_mesh_identifier(candidate->device_node_id) ||
        !valid_mesh_identifier(candidate->relay_service_node_id)) {
        return std::nullopt;
    }
    return std::move(*candidate);
}

}  // namespace settings::panes::devices_sync
