#pragma once

// The Network pane's control-document keys, the labels of saved profiles and the small lists
// its drop-down lists and handlers need.

#include <string>
#include <string_view>
#include <vector>

#include "collab/document.hpp"
#include "os_actions/modem/modem.hpp"
#include "os_actions/network/network.hpp"
#include "panes/network/network_backends.hpp"

namespace settings::panes::network::keys {

inline constexpr std::string_view kWifiEnabled = "network.wifi_enabled";
inline constexpr std::string_view kWiredEnabled = "network.wired_enabled";
inline constexpr std::string_view kAirplaneMode = "network.airplane_mode";
inline constexpr std::string_view kHotspot = "network.hotspot";
inline constexpr std::string_view kMobileBroadband = "network.mobile_broadband";
inline constexpr std::string_view kRefresh = "network.refresh";
inline constexpr std::string_view kDiagnosticsRun = "network.diagnostics.run";
inline constexpr std::string_view kCaptivePortalOpen = "network.captive_portal.open";
inline constexpr std::string_view kCorvaneOpen = "network.corvane.open";
inline constexpr std::string_view kHotspotApply = "network.hotspot.apply";
inline constexpr std::string_view kHotspotQr = "network.hotspot.qr";
inline constexpr std::string_view kHotspotSsid = "network.hotspot.ssid";
inline constexpr std::string_view kHotspotBand = "network.hotspot.band";
inline constexpr std::string_view kAdvanced = "network.advanced";
inline constexpr std::string_view kAdvancedProfile = "network.advanced.profile";
inline constexpr std::string_view kIpv4Profile = "network.ipv4.profile";
inline constexpr std::string_view kMobileProfile = "network.mobile.profile";
inline constexpr std::string_view kMobileApn = "network.mobile.apn";
inline constexpr std::string_view kMobileCreate = "network.mobile.create";
inline constexpr std::string_view kMobileSim = "network.mobile.sim";
inline constexpr std::string_view kMobileUnlock = "network.mobile.unlock";
inline constexpr std::string_view kEnterpriseEditor = "network.enterprise.editor";
inline constexpr std::string_view kEnterpriseConnect = "network.enterprise.connect";
inline constexpr std::string_view kEnterpriseCaChoose = "network.enterprise.ca.choose";
inline constexpr std::string_view kEnterpriseProfile = "network.enterprise.profile";
inline constexpr std::string_view kEnterpriseSsid = "network.enterprise.ssid";
inline constexpr std::string_view kEnterpriseIdentity = "network.enterprise.identity";
inline constexpr std::string_view kEnterpriseAnonymous = "network.enterprise.anonymous";
inline constexpr std::string_view kEnterpriseCa = "network.enterprise.ca";
inline constexpr std::string_view kEnterpriseClientCert = "network.enterprise.client_cert";
inline constexpr std::string_view kEnterprisePrivateKey = "network.enterprise.private_key";
inline constexpr std::string_view kEnterpriseMethod = "network.enterprise.method";
inline constexpr std::string_view kEnterprisePhase2 = "network.enterprise.phase2";
inline constexpr std::string_view kExpanded = "network.expanded";

// The ids of the page's buttons whose id is not "settings." and their key (control_id).
inline constexpr std::string_view kIpv4ApplyId = "settings.network.ipv4.apply";
inline constexpr std::string_view kDiagnosticsId = "settings.network.diagnostics";
inline constexpr std::string_view kCaptivePortalId = "settings.network.captive-portal";

std::string connect(std::string_view ssid);
std::string join(std::string_view ssid);
// The identifier of the password field of that network's join form.
std::string password_field(std::string_view ssid);
std::string share(std::string_view uuid);
std::string forget(std::string_view uuid);
// The two answers to Forget's question: the way back, and the forgetting itself.
std::string keep(std::string_view uuid);
std::string confirm_forget(std::string_view uuid);
// The identifier of the control whose document key is `key` ("settings." and the key).
std::string control_id(std::string_view key);
std::string autoconnect(std::string_view uuid);
std::string ipv4(std::string_view field, std::string_view uuid);
std::string vpn(std::string_view name);
std::string corvane(std::string_view name);
std::string metered(std::string_view uuid);
std::string mac(std::string_view uuid);
std::string proxy(std::string_view uuid);
std::string policy(std::string_view uuid);

}  // namespace settings::panes::network::keys

namespace settings::panes::network {

inline constexpr std::string_view kWirelessType = "802-11-wireless";
inline constexpr std::string_view kEthernetType = "802-3-ethernet";

// What Forget asks about the saved network `name`, under its row and to whoever reaches its way
// back.
std::string forget_question(std::string_view name);

// A Wi-Fi network the device joins, saved: not the profile its own hotspot runs on.
bool is_saved_network(const os_net::SavedProfile& profile);

// "{name} · {first 8 characters of the UUID}".
std::string profile_label(const os_net::SavedProfile& profile);
std::vector<std::string> profile_labels(const std::vector<os_net::SavedProfile>& profiles);
std::vector<std::string> sim_choices(const std::vector<mirn::os_actions::modem::MobileSim>& sims);
// Comma-separated pieces, trimmed, empty ones dropped, at most the first 17.
std::vector<std::string> split_list_field(const std::optional<std::string>& text);
// The items joined by ", ".
std::string join_list(const std::vector<std::string>& items);
// The connections whose companion key reads true.
std::vector<std::string> companion_requests(const std::vector<VpnConnection>& connections,
                                            const mirn::collab::Document& document);
std::string_view connectivity_text(os_net::Connectivity connectivity);

// The texts of the policy drop-down lists for a profile's values.
std::string_view metered_text(std::uint8_t metered);
std::string_view mac_policy_text(std::uint8_t policy);

}  // namespace settings::panes::network
