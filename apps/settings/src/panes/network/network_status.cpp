/*
 * Reads NetworkManager's state for the parts asked into one NetworkStatus, and applies a
 * NetworkChange with one call each. The reading goes in order: profiles, then the Wi-Fi list or
 * strengths, then links (Wi-Fi power, wired port, radios, connectivity, hotspot clients), then
 * SIMs, profile settings and VPN. An unavailable service, or a reading past the bus conversation
 * limit at the points checked, replaces everything with a give-up status. The wired reading is
 * also handed to wired_listing, so a later wired change is judged by it.
 */
#include "panes/network/network_status.hpp"

#include <chrono>
#include <string>
#include <utility>

#include "os_actions/system_bus_limits.hpp"
#include "panes/network/network_announcements.hpp"
#include "panes/network/wired_listing.hpp"
#include "preferences/overloaded.hpp"

namespace settings::panes::network {
namespace {

constexpr const char* kNotInTime = "NetworkManager did not answer in time";

// A failed reading becomes a default-constructed T and its error is dropped. It is used where an
// empty list is the fallback shown.
template <class T>
T or_empty(std::expected<T, mirn::os_actions::Error> reading) {
    return reading ? std::move(*reading) : T{};
}

std::optional<std::string> failure_of(const std::expected<void, mirn::os_actions::Error>& done) {
    if (done) return std::nullopt;
    return done.error().message;
}

}  // namespace

// Only UUIDs found both in `profiles` and in the service's one reading get an entry; a profile
// whose settings did not read is simply absent.
std::map<std::string, os_net::ProfileSettings> profile_settings_map(
    const std::vector<os_net::SavedProfile>& profiles) {
    // Read in one pass: asking for each profile apart lists every profile again for each one.
    auto all = or_empty(os_net::saved_profile_settings());
    std::map<std::string, os_net::ProfileSettings> map;
    for (const os_net::SavedProfile& profile : profiles) {
        if (auto found = all.find(profile.uuid); found != all.end()) {
            map.insert_or_assign(profile.uuid, std::move(found->second));
        }
    }
    return map;
}

NetworkStatus network_status_snapshot(const WifiScanner& scanner, const VpnLister& lister,
                                      bool first, ReadingParts parts) {
    // Without a strength reader or access points, a strengths-only reading falls back to a full
    // scan.
    return network_status_snapshot(scanner, {}, {}, lister, first, parts);
}

NetworkStatus network_status_snapshot(const WifiScanner& scanner, const StrengthReader& strengths,
                                      const std::vector<std::string>& access_points,
                                      const VpnLister& lister, bool first, ReadingParts parts) {
    namespace part = reading_part;
    NetworkStatus status;
    status.parts = parts;
    // One clock for the whole reading: out_of_time compares the total elapsed time, not each call,
    // against the bus conversation limit.
    const auto started = std::chrono::steady_clock::now();
    // The service is not there, or does not answer (at all, or in time): the rest of the reading
    // would wait for it once more for every item, so the page says so now, and nothing of it
    // reads as read. What it says holds for every part.
    const auto give_up = [&](const std::string& why) {
        // Resetting drops anything read so far and puts `parts` back to the whole reading, so the
        // failure is claimed for every part.
        status = NetworkStatus{};
        status.profiles_unreadable = true;
        status.networks = std::unexpected(why);
        status.vpn = std::unexpected(why);
        status.radio_unreadable = true;
        status.wifi_enabled = 1;
        status.wifi_unreadable = true;
        status.wired_unreadable = true;
        status.service_failure = why;
        // SIMs come from the modem service, so a first query still lists them when NetworkManager
        // gave up.
        if (first) status.sims = or_empty(mirn::os_actions::modem::list_mobile_sims());
        return status;
    };
    const auto out_of_time = [&] {
        return std::chrono::steady_clock::now() - started >=
               mirn::os_actions::system_bus::kConversationLimit;
    };
    if (parts & part::kProfiles) {
        auto profiles = os_net::list_saved_network_profiles();
        // Only an Unavailable error gives up. Any other failure marks the profiles unreadable and
        // the reading goes on.
        if (!profiles && profiles.error().kind == mirn::os_actions::ErrorKind::Unavailable) {
            return give_up(profiles.error().message);
        }
        // Checked even after a successful answer: a reply that came too late discards the whole
        // reading.
        if (out_of_time()) return give_up(kNotInTime);
        if (profiles) {
            status.profiles = std::move(*profiles);
        } else {
            status.profiles_unreadable = true;
        }
    }
    if (parts & part::kWifiList) {
        status.networks = scanner();
        if (out_of_time()) return give_up(kNotInTime);
    } else if (parts & part::kStrengths) {
        status.networks = strengths ? strengths(access_points) : scanner();
        if (out_of_time()) return give_up(kNotInTime);
    }
    if (parts & part::kLinks) {
        // Wi-Fi power is read every time: another program (or the radio switch) may turn it off
        // while the page is open.
        auto wifi = os_net::get_wifi();
        // This gives up only when profiles were not asked. When they were, the service already
        // answered in this reading, so here the error counts as one failed reading.
        if (!wifi && wifi.error().kind == mirn::os_actions::ErrorKind::Unavailable &&
            !(parts & part::kProfiles)) {
            return give_up(wifi.error().message);
        }
        // A failed reading shows Wi-Fi as on: the switch then offers to turn it off.
        status.wifi_enabled = wifi ? static_cast<std::uint8_t>(*wifi) : 1;
        status.wifi_unreadable = !wifi.has_value();
        // The version is taken before the port is read, so `remember` pairs the reading with the
        // version current when it started.
        std::string wired_version = wired_listing().source_version();
        if (auto wired = os_net::get_wired()) {
            status.wired = std::move(*wired);
            // What the page reads is what a wired change's check judges by next.
            wired_listing().remember(status.wired.has_value(), std::move(wired_version));
        } else {
            status.wired_unreadable = true;
            // A failed port reading is remembered too, as its message.
            wired_listing().remember(std::unexpected(wired.error().message),
                                     std::move(wired_version));
        }
        if (auto radio = os_net::get_radio_state()) {
            status.radio = *radio;
        } else {
            status.radio_unreadable = true;
        }
        // No further time check follows the link readings, SIMs, settings or VPN; only the steps
        // above can end in kNotInTime.
        status.connectivity = os_net::get_connectivity().value_or(os_net::kConnectivityUnknown);
        status.hotspot_clients = or_empty(os_net::list_hotspot_clients());
    }
    if (first) status.sims = or_empty(mirn::os_actions::modem::list_mobile_sims());
    // With an unreadable profile list, this still asks the service once and yields an empty map.
    if (parts & part::kProfiles) status.profile_settings = profile_settings_map(status.profiles);
    if (parts & part::kVpn) status.vpn = lister();
    return status;
}

// Any value other than airplane or hotspot is named "mobile", as network_apply_change also sends
// it to mobile broadband.
std::string_view radio_name(std::uint8_t radio) {
    switch (radio) {
        case change::kAirplane:
            return "airplane";
        case change::kHotspot:
            return "hotspot";
        default:
            return "mobile";
    }
}

// The change is taken by value and moved into the outcome, so the caller learns which change a
// failure belongs to; `stopped` stays false here.
ChangeOutcome network_apply_change(NetworkChange change, mirn::os_actions::Dispatcher& dispatcher) {
    std::optional<std::string> failure = std::visit(
        Overloaded{
            [&](const change::SetWifi& c) { return failure_of(dispatcher.set_wifi(c.enabled)); },
            [&](const change::SetWired& c) {
                return failure_of(dispatcher.set_wired(c.enabled));
            },
            [&](const change::SetRadio& c) {
                // An unknown radio number falls to mobile broadband, as radio_name names it.
                switch (c.radio) {
                    case change::kAirplane:
                        return failure_of(dispatcher.set_airplane_mode(c.enabled));
                    case change::kHotspot:
                        return failure_of(dispatcher.set_hotspot(c.enabled));
                    default:
                        return failure_of(dispatcher.set_mobile_broadband(c.enabled));
                }
            },
            [&](const change::SetVpn& c) {
                return failure_of(dispatcher.set_vpn_connection(c.name, c.active));
            },
            [](const change::SetAutoconnect& c) {
                // Profile changes go straight to os_net calls, not through the dispatcher.
                return failure_of(os_net::set_network_autoconnect(c.profile, c.enabled));
            },
            [](const change::Forget& c) {
                return failure_of(os_net::forget_network_profile(c.profile));
            },
            [](const change::ConfigureHotspot& c) {
                return failure_of(os_net::configure_hotspot(c.configuration));
            },
            [](const change::ConfigureIpv4& c) {
                return failure_of(os_net::configure_ipv4(c.profile, c.settings));
            },
            [](const change::PatchPolicy& c) {
                return failure_of(os_net::configure_connection_policy_patch(c.profile, c.patch));
            },
        },
        change);
    return {std::move(change), std::move(failure)};
}

}  // namespace settings::panes::network
