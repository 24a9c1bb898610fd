#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace mirn::actions {

// Where an action lives: a resource id and the action's id on it.
//
// Text form: "action:" + escaped resource + "/" + escaped action, where '%', '/' and every byte
// below 0x20 or equal to 0x7F are written as "%XX" (upper-case hex). Every address encodes, and
// decode(encode(a)) == a.
struct ActionAddress {
    std::string resource;
    std::string action;

    std::string encode() const;
    // Refuses a missing prefix, a missing or second separator, an empty action, a malformed or
    // unnecessary escape.
    static std::expected<ActionAddress, std::string> decode(std::string_view text);

    friend bool operator==(const ActionAddress&, const ActionAddress&) = default;
};

}  // namespace mirn::actions
