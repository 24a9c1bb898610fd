#include "panes/displays/display_access.hpp"

#include <string>
#include <utility>

#include "display/live_output.hpp"
#include "panes/displays/display_snapshot_listing.hpp"

namespace settings {

namespace {

namespace hw = mirn::settings_store::hardware;
using panes::displays::display_snapshot_listing;

// A fresh snapshot, so that an output unplugged since the page was drawn is noticed; it stays as
// the latest reading.
std::expected<hw::OutputDescriptor, std::string> live_output(const std::string& connector) {
    std::string version = display_snapshot_listing().source_version();
    hw::DisplayHardwareSnapshot snapshot = hw::DisplayHardwareSnapshot::load();
    display_snapshot_listing().remember(snapshot, std::move(version));
    return display::require_live_display_output(snapshot, connector);
}

std::shared_ptr<const DisplayAccess> last_read_snapshot() {
    auto known = display_snapshot_listing().latest_reading();
    if (!known) return nullptr;
    return std::make_shared<const DisplayAccess>(DisplayAccess{
        [snapshot = std::move(*known)](const std::string& connector) {
            return display::require_live_display_output(snapshot, connector);
        },
        nullptr});
}

}  // namespace

DisplayAccess live_display_access() { return {live_output, last_read_snapshot}; }

}  // namespace settings
