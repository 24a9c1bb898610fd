#pragma once

// What nearby discovery found: one JSON object with the new device's node id, the node id of
// its relay service, its name and the code both devices show. Every member is required, other
// members are skipped, and a member given twice makes the answer unreadable. Both node ids later
// reach the privileged approval's command line, so an answer is taken only when they are plain
// identifiers (valid_mesh_identifier).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/json.hpp"

namespace settings::panes::devices_sync {

enum class PairingKind : std::uint8_t { HomeServer, PersonalDevice };

struct PairCandidate {
    std::string device_node_id;
    std::string relay_service_node_id;
    std::string label;
    std::string verification_code;
    bool operator==(const PairCandidate&) const = default;
};

inline auto json_record(std::type_identity<PairCandidate>) {
    using namespace mirn::json;
    return record<PairCandidate>(
        "PairCandidate", field("device_node_id", &PairCandidate::device_node_id),
        field("relay_service_node_id", &PairCandidate::relay_service_node_id),
        field("label", &PairCandidate::label),
        field("verification_code", &PairCandidate::verification_code));
}

// The candidate in discovery's standard output; none when it is not one.
std::optional<PairCandidate> read_pair_candidate(std::string_view output);

}  // namespace settings::panes::devices_sync
