/*
 * Trims a home server's label at both ends and accepts it when 1 to 64 characters remain, counting
 * UTF-8 lead bytes, with no control bytes anywhere.
 */
#include "relay_protocol/home_peer.hpp"

namespace mirn::relay_protocol::home_peer {

std::string_view trimmed_home_peer_label(std::string_view label) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!label.empty() && space(label.front())) label.remove_prefix(1);
    while (!label.empty() && space(label.back())) label.remove_suffix(1);
    return label;
}

bool valid_home_peer_label(std::string_view label) {
    std::size_t characters = 0;
    for (char c : trimmed_home_peer_label(label)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return false;
        // Continuation bytes (10xxxxxx) are skipped, so the two-byte "é" counts once.
        if ((byte & 0xc0) != 0x80) ++characters;  // count lead bytes
    }
    return characters >= 1 && characters <= 64;
}

}  // namespace mirn::relay_protocol::home_peer
