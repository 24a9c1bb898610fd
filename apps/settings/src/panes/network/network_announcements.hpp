#pragma once

// Which of NetworkManager's and ModemManager's announcements change what the Network page
// shows, and which part of its reading each makes stale. A busy network says a lot that the
// page does not show (traffic counters, scan times, signal quality of a modem) and the mock a
// test runs logs each call it takes as a signal of its own: none of that is a change.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
// The signal strength of some access points, and nothing else of them.
inline constexpr ReadingParts kStrengths = 1U << 4;
}  // namespace reading_part

ReadingParts network_announcement(const mirn::os_actions::ServiceSignal& signal);

// The access points whose strength alone changed, as the announcements name them (heard on the
// watch's thread, taken by the pane).
class StrengthChanges {
  public:
    void heard(const std::string& access_point);
    // The access points heard since the last take, each once.
    std::vector<std::string> take();

  private:
    std::mutex lock_;
    std::vector<std::string> heard_;
};

// What the page reads again for each announcement: network_announcement, keeping the access
// points of a strength change in `strengths`.
ReadingInterest network_interest(std::shared_ptr<StrengthChanges> strengths);

}  // namespace settings::panes::network
