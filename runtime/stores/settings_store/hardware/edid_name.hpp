#pragma once

// The name a display gives itself in its EDID block: its monitor-name descriptor, else its
// maker's code and product number ("BOE 0x095F").

#include <span>
#include <string>

namespace mirn::settings_store::hardware {

// Empty when the block is not an EDID block or names no maker.
std::string edid_display_name(std::span<const unsigned char> edid);

}  // namespace mirn::settings_store::hardware
