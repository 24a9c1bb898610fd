/*
 * Derives a display's name from a raw EDID block. It takes the text of a monitor-name descriptor
 * when one of the four descriptor slots holds one, and otherwise the maker's three-letter code and
 * the product number in hex.
 */
#include "settings_store/hardware/edid_name.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace mirn::settings_store::hardware {
namespace {

constexpr std::array<unsigned char, 8> kHeader = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t kBlock = 128;
constexpr std::size_t kFirstDescriptor = 54;
constexpr std::size_t kDescriptor = 18;
constexpr unsigned char kMonitorName = 0xFC;

}  // namespace

std::string edid_display_name(std::span<const unsigned char> edid) {
    if (edid.size() < kBlock || !std::equal(kHeader.begin(), kHeader.end(), edid.begin())) {
        return {};
    }
    // The slots start at 54, 72, 90 and 108, and the last ends at 126, so the loop visits exactly
    // four.
    for (std::size_t at = kFirstDescriptor; at + kDescriptor <= 126; at += kDescriptor) {
        const auto d = edid.subspan(at, kDescriptor);
        if (d[0] != 0 || d[1] != 0 || d[2] != 0 || d[3] != kMonitorName) continue;
        std::string name;
        // The text stops at a newline or at the slot's end. Trailing spaces are then dropped, and
        // a slot with no printable text is skipped.
        for (std::size_t i = 5; i < kDescriptor && d[i] != '\n'; ++i) {
            // Printable ASCII only: the block is the display's word, not ours.
            if (d[i] >= 0x20 && d[i] < 0x7F) name.push_back(static_cast<char>(d[i]));
        }
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (!name.empty()) return name;
    }
    // No name of its own: the maker's three-letter code and the product number, as panels
    // often are known.
    const unsigned maker = (unsigned{edid[8]} << 8) | edid[9];
    std::string code;
    for (unsigned shift : {10U, 5U, 0U}) {
        const unsigned letter = (maker >> shift) & 0x1F;
        // Each letter takes five bits, with 1 to 26 giving A to Z; for example, 2 gives B. Any
        // other value means there is no maker.
        if (letter < 1 || letter > 26) return {};
        code.push_back(static_cast<char>('A' + letter - 1));
    }
    // The product bytes are little-endian: 0x5F followed by 0x09 prints as 0x095F.
    const unsigned product = edid[10] | (unsigned{edid[11]} << 8);
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    code += " 0x";
    for (unsigned shift : {12U, 8U, 4U, 0U}) code.push_back(kDigits[(product >> shift) & 0xF]);
    return code;
}

}  // namespace mirn::settings_store::hardware
