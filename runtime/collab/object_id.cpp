/*
 * Builds object ids from a counter and an actor, and prints each one either as "Root" or as the
 * counter followed by the actor's bytes in lowercase hex.
 */
#include "collab/object_id.hpp"

#include <fmt/format.h>

namespace mirn::collab {

std::string to_hex(const ActorId& actor) {
    std::string out;
    out.reserve(actor.size() * 2);
    for (std::uint8_t byte : actor) fmt::format_to(std::back_inserter(out), "{:02x}", byte);
    return out;
}

ObjId ObjId::created_by(std::uint64_t counter, const ActorId& actor) {
    ObjId id;
    id.counter_ = counter;
    id.actor_ = actor;
    return id;
}

std::string ObjId::to_string() const {
    if (is_root()) return "Root";
    // Example: counter 7 with actor bytes 0x0a, 0xff prints as 7@0aff.
    return fmt::format("{}@{}", counter_, to_hex(actor_));
}

}  // namespace mirn::collab
