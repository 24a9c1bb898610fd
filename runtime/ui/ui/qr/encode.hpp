#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace mirn::ui::qr {

enum class Level : std::uint8_t { low, medium, quartile, high };

struct Symbol {
    int width = 0;                      // modules per side
    std::vector<std::uint8_t> modules;  // row by row: 1 dark, 0 light
};

// Encodes the bytes in the smallest version that holds them, choosing numeric, alphanumeric or
// byte mode per segment. The error is the encoder's own wording of why it failed.
std::expected<Symbol, std::string> encode(std::string_view payload, Level level);

}  // namespace mirn::ui::qr
