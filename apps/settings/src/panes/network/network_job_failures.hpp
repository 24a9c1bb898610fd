#pragma once

// What each of the pane's jobs answers when its task itself stops (it threw, or returned without
// an answer), so that a failed job ends like any other: the slot goes idle, the change queue
// moves on, and the person reads why.

#include <expected>
#include <string>
#include <string_view>

#include "os_actions/network/network.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/network/network_status.hpp"

namespace settings::panes::network {

namespace stopped_text {
inline constexpr std::string_view kQuery = "the network query stopped: ";
inline constexpr std::string_view kChange = "the network change stopped: ";
inline constexpr std::string_view kDiagnostics = "the diagnostics task stopped: ";
inline constexpr std::string_view kLookup = "the lookup task stopped: ";
// The notice for a change whose task stopped.
inline constexpr std::string_view kChangeNotice = "A network change stopped: {}";
}  // namespace stopped_text

// A snapshot that holds only the failure, as the Wi-Fi list reading: the device readings absent
// (Wi-Fi power, radios, wired, connectivity and SIMs stay as the pane showed them) and the lists
// and the profile settings empty.
NetworkStatus stopped_query(const JobFailure& failure);

// The change that was in flight, marked as stopped with the failure's text.
ChangeOutcome stopped_change(NetworkChange change, const JobFailure& failure);

std::expected<os_net::DiagnosticsReport, std::string> stopped_diagnostics(const JobFailure& failure);
std::expected<void, std::string> stopped_lookup(const JobFailure& failure);

}  // namespace settings::panes::network
