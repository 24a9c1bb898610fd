/*
 * Describes the device document's "modem" section as three nested records, Modems holding Modem
 * entries that each hold Sim entries. Each type has a json_record overload, picked by
 * std::type_identity, that maps its members to JSON keys through the json library's record and
 * field calls.
 */
#pragma once

// For os_actions/modem/modem.cpp only: the "modem" section of the device document as records.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace mirn::os_actions::modem::stored {

struct Sim {
    std::string identifier;
    std::optional<std::string> operator_name;
    bool locked = false;
    std::uint32_t pin_retries = 0;
    std::optional<std::string> pin_digest;  // set when the device knows the PIN
};

struct Modem {
    std::string path;
    std::optional<std::string> model;
    std::vector<Sim> sims;
};

struct Modems {
    std::vector<Modem> modems;
};

inline auto json_record(std::type_identity<Sim>) {
    using namespace mirn::json;
    // The key "operator" differs from the member name operator_name; renaming either side changes
    // how stored documents are read.
    return record<Sim>("Sim", field("identifier", &Sim::identifier),
                       field("operator", &Sim::operator_name), field("locked", &Sim::locked),
                       field("pin_retries", &Sim::pin_retries),
                       field("pin_digest", &Sim::pin_digest));
}

inline auto json_record(std::type_identity<Modem>) {
    using namespace mirn::json;
    return record<Modem>("Modem", field("path", &Modem::path), field("model", &Modem::model),
                         field("sims", &Modem::sims));
}

inline auto json_record(std::type_identity<Modems>) {
    using namespace mirn::json;
    return record<Modems>("Modems", field("modems", &Modems::modems));
}

}  // namespace mirn::os_actions::modem::stored
