/*
 * Renders ids as text: bytes become lower-case hex, and an object id becomes its creating counter
 * and actor, or Root when the counter is zero.
 */
#include "collab/object_id.hpp"

#include <fmt/format.h>

namespace mirn::collab {

std::string hex_of(std::span<const std::uint8_t> bytes) {
    // Every operation a document records names its actor: this runs once per change.
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string out(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The high nibble comes first, so byte 0x3a gives "3a".
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0f];
    }
    return out;
}

std::string to_hex(const ActorId& actor) { return hex_of(actor); }

ObjId ObjId::created_by(std::uint64_t counter, const ActorId& actor) {
    ObjId id;
    id.counter_ = counter;
    id.actor_ = actor;
    return id;
}

std::string ObjId::to_string() const {
    if (is_root()) return "Root";
    return fmt::format("{}@{}", counter_, to_hex(actor_));
}

}  // namespace mirn::collab
