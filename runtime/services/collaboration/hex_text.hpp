#pragma once

// Bytes as lower-case hexadecimal text, as the continuity stores keep keys, nonces and boxes.

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace mirn::collaboration::broker {

inline std::string hex(const std::uint8_t* bytes, std::size_t size) {
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

}  // namespace mirn::collaboration::broker
