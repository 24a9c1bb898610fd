#pragma once

// Which of NetworkManager's and ModemManager's announcements change what the Network page
// shows, and which part of its reading each makes stale. A busy network says a lot that the
// page does not show (traffic counters, scan times, signal quality of a modem) and the mock a
// test runs logs each call it takes as a signal of its own: none of that is a change.

#include "os_actions/service_watch.hpp"
#include "panes/kit/service_changes.hpp"

namespace settings::panes::network {

namespace reading_part {
// The networks in range and which one is joined.
inline constexpr ReadingParts kWifiList = 1U << 0;
// The saved profiles and their settings.
inline constexpr ReadingParts kProfiles = 1U << 1;
// Wi-Fi power, the wired port, the radios, connectivity and the hotspot's clients.
inline constexpr ReadingParts kLinks = 1U << 2;
// The VPN connections and whether each is up.
inline constexpr ReadingParts kVpn = 1U << 3;
}  // namespace reading_part

ReadingParts network_announcement(const mirn::os_actions::ServiceSignal& signal);

}  // namespace settings::panes::network
