#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "settings_store/hardware/display_snapshot.hpp"

namespace settings::display {

inline constexpr std::string_view kLiveCapabilitiesUnavailable =
    "live display capabilities are unavailable";
inline constexpr std::string_view kDisplayOutputGone = "display output is no longer available";

// The snapshot's first output with exactly that connector, or the refusal for a per-output
// display request.
std::expected<mirn::settings_store::hardware::OutputDescriptor, std::string>
require_live_display_output(const mirn::settings_store::hardware::DisplayHardwareSnapshot& snapshot,
                            std::string_view connector);

}  // namespace settings::display
