#pragma once

// What the Displays pane's operation checks ask of the device: the live output with a
// connector. live_display_access() binds it; tests may stand in.

#include <expected>
#include <functional>
#include <string>

#include "settings_store/hardware/display_snapshot.hpp"

namespace settings {

struct DisplayAccess {
    // The live output with that connector, or "live display capabilities are unavailable" /
    // "display output is no longer available".
    std::function<std::expected<mirn::settings_store::hardware::OutputDescriptor, std::string>(
        const std::string& connector)>
        live_output;
};

DisplayAccess live_display_access();

}  // namespace settings
