#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace mirn::collab {

// The identity of the peer that makes changes in a document.
using ActorId = std::array<std::uint8_t, 16>;

std::string to_hex(const ActorId& actor);
// Two lower-case hexadecimal digits per byte.
std::string hex_of(std::span<const std::uint8_t> bytes);

// The id of an object of a document: the root map, or the operation that created the object
// (its counter and the actor that made it).
class ObjId {
  public:
    // The document's root map.
    static ObjId root() { return ObjId(); }
    static ObjId created_by(std::uint64_t counter, const ActorId& actor);

    bool is_root() const { return counter_ == 0; }

    // "Root" for the root map, else "<counter>@<actor hex>".
    std::string to_string() const;

    friend auto operator<=>(const ObjId&, const ObjId&) = default;

  private:
    ObjId() = default;

    std::uint64_t counter_ = 0;
    ActorId actor_{};
};

}  // namespace mirn::collab
