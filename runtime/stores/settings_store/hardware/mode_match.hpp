#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "settings_store/hardware/output_mode.hpp"

namespace mirn::settings_store::hardware {

struct Resolution {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Resolution&) const = default;
};

// The largest resolution (by area, then width, then height) that both mode lists offer, the
// one two mirrored outputs can share. None when they share no resolution.
std::optional<Resolution> largest_common_mode(std::span<const OutputMode> source,
                                              std::span<const OutputMode> target);

// The fastest mode of exactly that resolution; none when the list has no mode of that size.
std::optional<OutputMode> best_refresh_mode(std::span<const OutputMode> modes,
                                            Resolution resolution);

}  // namespace mirn::settings_store::hardware
