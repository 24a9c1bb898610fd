#include "panes/displays/display_access.hpp"

#include "display/live_output.hpp"

namespace settings {

namespace {

// A fresh snapshot for every request, so that an output unplugged since the page was drawn is
// noticed.
std::expected<mirn::settings_store::hardware::OutputDescriptor, std::string> live_output(
    const std::string& connector) {
    return display::require_live_display_output(
        mirn::settings_store::hardware::DisplayHardwareSnapshot::load(), connector);
}

}  // namespace

DisplayAccess live_display_access() { return {live_output}; }

}  // namespace settings
