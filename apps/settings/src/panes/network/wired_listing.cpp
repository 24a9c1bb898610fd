/*
 * Reads whether the OS layer reports a wired device and keeps the last answer in one LatestListing
 * for the whole program, reloaded through refresh.
 */
#include "panes/network/wired_listing.hpp"

#include <utility>

#include "os_actions/network/network.hpp"

namespace settings::panes::network {

KnownWired read_wired_present() {
    auto wired = mirn::os_actions::network::get_wired();
    // A failed read keeps the layer's message as its text, so callers can show it.
    if (!wired) return std::unexpected(std::move(wired.error().message));
    return wired->has_value();
}

LatestListing<KnownWired>& wired_listing() {
    // A function-local static is built on first use, so every caller shares this one listing.
    static LatestListing<KnownWired> listing(read_wired_present, std::chrono::seconds(3));
    return listing;
}

void start_wired_listing() { wired_listing().refresh(); }

}  // namespace settings::panes::network
