#pragma once

#include <cstdint>
#include <string>

namespace mirn::settings_store::hardware {

// One video mode of an output.
struct OutputMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refresh_mhz = 0;  // refresh rate in millihertz

    // The mode's display text, distinct for every distinct mode: "2560 × 1440 @ 59.951 Hz".
    std::string label() const;

    bool operator==(const OutputMode&) const = default;
};

// An output's rotation.
enum class OutputTransform : std::uint8_t { normal, rotate90, rotate180, rotate270 };

}  // namespace mirn::settings_store::hardware
