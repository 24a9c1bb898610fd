#pragma once

// A home server registered with this device, as "home-peers.json" lists them: read strictly
// (an unknown, repeated or missing member fails the whole list), in object form or as an array
// of its eight values in order. The relay endpoint is the transport's own serialised form and is
// kept as it was written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/json.hpp"
#include "user_identity/records.hpp"

namespace mirn::relay_protocol {

struct HomePeerRegistration {
    std::uint32_t schema_version = 1;
    std::string device_node_id;
    std::string relay_service_node_id;
    std::optional<mirn::json::Value> relay_endpoint;
    std::string label;
    std::string user_public_key;
    std::optional<mirn::user_identity::DeviceCert> device_cert;
    std::vector<std::uint64_t> relay_workspace_ids;
};

inline auto json_record(std::type_identity<HomePeerRegistration>) {
    using namespace mirn::json;
    using R = HomePeerRegistration;
    return record<R>(
               "HomePeerRegistration", field("schema_version", &R::schema_version).or_value(1U),
               field("device_node_id", &R::device_node_id),
               field("relay_service_node_id", &R::relay_service_node_id),
               field("relay_endpoint", &R::relay_endpoint), field("label", &R::label),
               field("user_public_key", &R::user_public_key), field("device_cert", &R::device_cert),
               field("relay_workspace_ids", &R::relay_workspace_ids))
        .strict();
}

namespace home_peer {

// A name a person may give a home server: 1 to 64 characters once trimmed, no control
// characters.
bool valid_home_peer_label(std::string_view label);

// The label without the spaces, tabs and line breaks at either end that the check passes over.
std::string_view trimmed_home_peer_label(std::string_view label);

}  // namespace home_peer
}  // namespace mirn::relay_protocol
