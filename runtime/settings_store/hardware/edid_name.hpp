#pragma once

// The name a display gives itself in its EDID block (the monitor-name descriptor).

#include <span>
#include <string>

namespace settings_store::hardware {

// Empty when the block is not an EDID block or names no display.
std::string edid_display_name(std::span<const unsigned char> edid);

}  // namespace settings_store::hardware
