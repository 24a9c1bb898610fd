/*
 * Builds the answer each pane job gives when its task stops, from the failure's text behind the
 * job's own phrase.
 */
#include "panes/network/network_job_failures.hpp"

#include <utility>

namespace settings::panes::network {
namespace {

// For example, kLookup with "timed out" gives "the lookup task stopped: timed out".
std::string stopped(std::string_view prefix, const JobFailure& failure) {
    return std::string(prefix) + failure.text;
}

}  // namespace

NetworkStatus stopped_query(const JobFailure& failure) {
    NetworkStatus status;
    const std::string why = stopped(stopped_text::kQuery, failure);
    // The same text fails both the Wi-Fi list and the VPN list, so neither reads as empty.
    status.networks = std::unexpected(why);
    // Nothing was read: no list is claimed empty.
    status.profiles_unreadable = true;
    status.wired_unreadable = true;
    status.vpn = std::unexpected(why);
    status.radio_unreadable = true;
    // kWifiUnknown and kNoConnectivityReading make the pane's apply_status keep the Wi-Fi power
    // and the connectivity it already showed.
    status.wifi_enabled = kWifiUnknown;
    status.connectivity = kNoConnectivityReading;
    return status;
}

ChangeOutcome stopped_change(NetworkChange change, const JobFailure& failure) {
    // The third field marks the outcome as stopped, which the pane handles apart from an ordinary
    // failure.
    return ChangeOutcome{std::move(change), stopped(stopped_text::kChange, failure), true};
}

std::expected<os_net::DiagnosticsReport, std::string> stopped_diagnostics(const JobFailure& failure) {
    return std::unexpected(stopped(stopped_text::kDiagnostics, failure));
}

std::expected<void, std::string> stopped_lookup(const JobFailure& failure) {
    return std::unexpected(stopped(stopped_text::kLookup, failure));
}

}  // namespace settings::panes::network
