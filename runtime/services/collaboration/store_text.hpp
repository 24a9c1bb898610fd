#pragma once

// A continuity store as the text written to disk. A network's name is the bytes its access point
// sends, which need not be UTF-8, and JSON text holds only UTF-8: such a name is refused with a
// reason, never written in a changed form that no later lookup would find.

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

namespace mirn::collaboration::broker {

inline std::expected<std::string, std::string> store_text(const nlohmann::json& store) {
    try {
        return store.dump(2) + "\n";
    } catch (const nlohmann::json::type_error&) {
        return std::unexpected(std::string("the network's name is not UTF-8 text"));
    }
}

}  // namespace mirn::collaboration::broker
