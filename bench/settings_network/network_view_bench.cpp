// Building the Network page for a device like the seeded one, with every editor and the hotspot
// QR code open: it runs at every rebuild of the page and should stay under 2 ms.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "collab/document.hpp"
#include "panes/network/network_view.hpp"

namespace settings::panes::network {
namespace {

// secured is derived from security: 0 is open and any other value secured, so "Harbour Guest" is
// the only open network below.
os_net::WifiNetwork network(std::string ssid, std::uint8_t security, std::uint8_t signal,
                            bool connected = false) {
    os_net::WifiNetwork n;
    n.ssid = std::move(ssid);
    n.security = security;
    n.secured = security != 0;
    n.signal = signal;
    n.connected = connected;
    return n;
}

NetworkState seeded_state() {
    NetworkState s;
    s.status_loaded = true;
    // Only the first network is connected.
    s.wifi_networks = {network("Harbour Lab", 1, 3, true), network("Harbour Guest", 0, 2),
                       network("Flat 4B", 2, 1), network("eduroam", 3, 1),
                       network("DIRECT-7F-Office LaserJet", 1, 0)};
    s.saved_profiles = {{"Harbour Lab", "6d1c8f0e-2b7a-4c39-9f51-0a8e3d27b6c4", "802-11-wireless", true},
                        {"Flat 4B", "c0a5e2d4-7f61-4b0e-8d3a-5e92f1b07a18", "802-11-wireless", false},
                        {"Wired connection 1", "1f4b9c2e-88d0-4a7e-b6f5-0c2d9e4a7b31", "802-3-ethernet", true},
                        {"Lab bench (static)", "9a27d3c1-5e4f-4b8a-a1c6-7d0e2f9b3c45", "802-3-ethernet", false}};
    // Every saved profile, the wired ones included, gets the same IPv4 settings keyed by its uuid,
    // so the map holds four entries.
    for (const auto& p : s.saved_profiles) {
        os_net::ProfileSettings settings;
        settings.ipv4 = os_net::Ipv4Settings{false, {"192.0.2.10/24"}, "192.0.2.1", {"192.0.2.53"}};
        s.profile_settings[p.uuid] = settings;
    }
    // The advanced editor opens on the first profile, a wireless one, and the IPv4 editor on the
    // third, a wired one; both index saved_profiles, which needs at least three entries.
    s.advanced_profile = s.saved_profiles[0].uuid;
    s.ipv4_profile = s.saved_profiles[2].uuid;
    s.vpn_connections = {{"Office WireGuard", false}, {"Travel OpenVPN", true}};
    s.hotspot_clients = {{"Pixel 8", "5c:b1:3e:07:aa:19", "10.42.0.23", -48},
                         {"e-reader", "d8:3a:dd:41:0c:7e", "10.42.0.57", std::nullopt}};
    s.wired = {"enp0s31f6", "Wired connection 1", "192.168.1.42/24", true};
    s.hotspot_active = true;
    s.mobile_available = true;
    s.sims = {{"/org/freedesktop/ModemManager1/Modem/0", "89314404000123456789", "Vodafone NL", true, 3}};
    s.connectivity = os_net::kConnectivityFull;
    s.diagnostics = os_net::DiagnosticsReport{"connected (global)", 4, "wlp0s20f3", "192.168.1.57/24",
                                              "192.168.1.1", {"192.168.1.1"}, {"All good."}};
    // With both editors and the QR code flagged open, each build includes them as well.
    s.enterprise_editor_open = true;
    s.policy_editor_open = true;
    s.qr_visible = true;
    s.expanded_network = "Flat 4B";
    s.notice = "Connected to Harbour Lab.";
    return s;
}

// The state and the secret buffers are made before the loop, so only network_view is timed.
void BM_NetworkViewSeeded(benchmark::State& state) {
    const NetworkState s = seeded_state();
    mirn::collab::Document document;
    // Keyed by network name with std::less<> so lookups can use string views; its one entry
    // matches expanded_network.
    std::map<std::string, mirn::secret::SecretBuffer, std::less<>> buffers;
    buffers.emplace("Flat 4B", mirn::secret::SecretBuffer());
    mirn::secret::SecretBuffer hotspot;
    // Only the hotspot buffer holds text; pin and enterprise stay empty.
    hotspot.set(std::string_view("correct horse battery"));
    const mirn::secret::SecretBuffer pin;
    const mirn::secret::SecretBuffer enterprise;
    for (auto _ : state) {
        auto page = network_view({s, document, buffers, hotspot, pin, enterprise, std::nullopt});
        benchmark::DoNotOptimize(page.get());
    }
}
// Microseconds, since the goal is 2 ms.
BENCHMARK(BM_NetworkViewSeeded)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace settings::panes::network
