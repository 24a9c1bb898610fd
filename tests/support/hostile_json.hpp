#pragma once

// Builders for the hostile JSON texts of the robustness suite.

#include <cstddef>
#include <string>

namespace mirn::testing {

// `depth` arrays, each holding the next: "[[[]]]".
inline std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// An object of `count` members valued 0, named "m0", "m1", ... or, when not `distinct`, all "m".
inline std::string object_of_members(std::size_t count, bool distinct) {
    std::string out = "{";
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) out += ',';
        out += "\"m" + (distinct ? std::to_string(i) : std::string()) + "\":0";
    }
    return out + "}";
}

}  // namespace mirn::testing
