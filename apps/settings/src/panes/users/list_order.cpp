/*
 * Turns bytes into hexadecimal texts, one two-digit text per byte.
 */
#include "panes/users/list_order.hpp"

namespace settings::panes::users {

std::vector<std::string> hex_pairs(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::vector<std::string> out;
    out.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) {
        // The high four bits pick the first digit and the low four the second, so 0xA7 gives "a7".
        out.push_back({kDigits[byte >> 4], kDigits[byte & 0x0F]});
    }
    return out;
}

}  // namespace settings::panes::users
