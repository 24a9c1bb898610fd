/*
 * Maps a scalar value to its kind by variant index, and a kind to its printable name.
 */
#include "collab/scalar_value.hpp"

#include <array>

namespace mirn::collab {

ScalarKind kind_of(const ScalarValue& value) { return static_cast<ScalarKind>(value.index()); }

std::string_view kind_name(ScalarKind kind) {
    static constexpr std::array<std::string_view, 10> kNames = {
        "bytes",   "string",    "int",     "uint", "f64",
        "counter", "timestamp", "boolean", "null", "unknown",
    };
    // The array follows ScalarKind's order.
    return kNames[static_cast<std::size_t>(kind)];
}

}  // namespace mirn::collab
