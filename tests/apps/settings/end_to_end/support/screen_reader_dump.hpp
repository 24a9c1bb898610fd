#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace settings::testing {

// Whether a node of the screen reader's dump (or an event's source) has the state, by the name
// the screen reader gives it ("focused", "showing").
inline bool has_state(const nlohmann::json& node, const std::string& state) {
    for (const nlohmann::json& s : node.value("states", nlohmann::json::array())) {
        if (s == state) return true;
    }
    return false;
}

}  // namespace settings::testing
