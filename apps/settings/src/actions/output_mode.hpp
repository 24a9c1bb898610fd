#pragma once

#include <cstdint>

namespace settings::actions {

// A display mode as display payloads carry it.
struct OutputMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refresh_mhz = 0;  // refresh rate in millihertz
    bool operator==(const OutputMode&) const = default;
};

// An output's orientation, written by name ("normal", "rotate90", ...).
enum class OutputTransform : std::uint8_t { normal, rotate90, rotate180, rotate270 };

}  // namespace settings::actions
