/*
 * Gives the Network pane's checks their live device access. One function asks about the wired
 * device and records the answer as the latest reading; the other wraps that reading, or null
 * before any, in an access that answers without asking.
 */
#include "panes/network/network_access.hpp"

#include <string>
#include <utility>

#include "panes/network/wired_listing.hpp"

namespace settings {

namespace {

using panes::network::KnownWired;
using panes::network::wired_listing;

// A check that had to ask leaves its answer as the latest reading.
KnownWired wired_present() {
    // The version is taken before asking, so the reading is remembered under the version that
    // stood when the read began.
    std::string version = wired_listing().source_version();
    KnownWired wired = panes::network::read_wired_present();
    wired_listing().remember(wired, std::move(version));
    return wired;
}

std::shared_ptr<const NetworkAccess> last_read_wired() {
    std::optional<KnownWired> known = wired_listing().latest_reading();
    if (!known) return nullptr;
    // The copy answers from its captured reading and has no latest function of its own.
    return std::make_shared<const NetworkAccess>(
        NetworkAccess{[wired = std::move(*known)] { return wired; }, nullptr});
}

}  // namespace

NetworkAccess live_network_access() { return {wired_present, last_read_wired}; }

}  // namespace settings
