#pragma once

// What the Displays pane's operation checks ask of the device: the live output with a
// connector. live_display_access() binds it; tests may stand in.

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "settings_store/hardware/display_snapshot.hpp"

namespace settings {

struct DisplayAccess {
    // The live output with that connector, or "live display capabilities are unavailable" /
    // "display output is no longer available". Asks the display server: only on a worker.
    std::function<std::expected<mirn::settings_store::hardware::OutputDescriptor, std::string>(
        const std::string& connector)>
        live_output;
    // The same, answered from the snapshot as last read without asking; null before the first
    // reading.
    std::function<std::shared_ptr<const DisplayAccess>()> latest;
};

DisplayAccess live_display_access();

}  // namespace settings
