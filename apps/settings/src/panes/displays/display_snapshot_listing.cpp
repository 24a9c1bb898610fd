/*
 * Keeps one process-wide LatestListing of the display hardware snapshot, loaded by
 * DisplayHardwareSnapshot::load with a three-second setting and a key that marks the listing
 * stale. start_display_snapshot_listing asks it to refresh.
 */
#include "panes/displays/display_snapshot_listing.hpp"

#include <cstdint>
#include <memory>
#include <string>

#include "settings_store/hardware/display_backend.hpp"

namespace settings::panes::displays {

namespace hw = mirn::settings_store::hardware;

LatestListing<hw::DisplayHardwareSnapshot>& display_snapshot_listing() {
    // Another backend, or one that saw the displays change, makes the last snapshot stale.
    static LatestListing<hw::DisplayHardwareSnapshot> listing(
        [] { return hw::DisplayHardwareSnapshot::load(); }, std::chrono::seconds(3), [] {
            // The key joins the installed backend's address and its generation: address 4096 with
            // generation 2 gives "4096:2". A new backend or a new generation changes the key.
            const auto backend = hw::installed_display_backend();
            return std::to_string(reinterpret_cast<std::uintptr_t>(backend.get())) + ':' +
                   std::to_string(backend->generation());
        });
    return listing;
}

void start_display_snapshot_listing() { display_snapshot_listing().refresh(); }

}  // namespace settings::panes::displays
