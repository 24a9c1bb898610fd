// The backends of the pane the application shows.
#include <memory>

#include "panes/kit/dispatcher_handle.hpp"
#include "panes/network/network_backends.hpp"
#include "os_actions/service_names.hpp"
#include "os_actions/tool_intent.hpp"
#include "settings_store/settings_path.hpp"

namespace settings::panes::network {

// Only WPA-PSK and SAE security get a continuity class, 0 and 1 respectively; any other security
// gives none.
std::optional<continuity::NetworkClass> continuity_class(std::uint8_t security) {
    if (security == os_net::security_wpa_psk) return 0;
    if (security == os_net::security_sae) return 1;
    return std::nullopt;
}

// Sharing needs both the overall switch and the Wi-Fi settings choice to be on.
bool wifi_sharing_allowed(const ContinuityPrivacy& choices) {
    return choices.enabled && choices.wifi_settings;
}

namespace {

// The runtime's Wi-Fi continuity service behind the pane's handle.
class ContinuityBroker final : public ContinuityService {
  public:
    // Each request goes straight to wifi_continuity_command, and its result is returned unchanged.
    std::expected<ContinuityReply, std::string> call(const ContinuityRequest& request) override {
        return continuity::wifi_continuity_command(request);
    }
};

}  // namespace

// Each backend is a callable over the OS layer. Error types are flattened to their message text,
// so the pane handles plain strings.
NetworkBackends live_backends() {
    NetworkBackends backends;
    backends.dispatcher = default_dispatcher();
    backends.wifi_scanner = []() -> std::expected<std::vector<os_net::WifiNetwork>, std::string> {
        auto listed = os_net::list_wifi_networks();
        if (!listed) return std::unexpected(listed.error().message);
        return std::move(*listed);
    };
    // One connection for every strength reading of the page: the service renews strengths
    // every few seconds.
    backends.strength_reader = [connection = std::make_shared<os_net::PageConnection>()](
                                   const std::vector<std::string>& access_points)
        -> std::expected<std::vector<os_net::WifiNetwork>, std::string> {
        // The shared_ptr keeps one PageConnection alive for every copy of this reader, across all
        // its calls.
        auto listed = os_net::list_wifi_networks_after_strengths(access_points, *connection);
        if (!listed) return std::unexpected(listed.error().message);
        return std::move(*listed);
    };
    backends.vpn_lister = []() -> std::expected<std::vector<VpnConnection>, std::string> {
        // A listing that fails is said so: the page must not read it as no connections.
        auto listed = os_net::list_vpn_connections();
        if (!listed) return std::unexpected(listed.error().message);
        std::vector<VpnConnection> kept;
        // Only each connection's name and active flag are kept.
        for (const os_net::VpnConnection& c : *listed) kept.push_back({c.name, c.active});
        return kept;
    };
    backends.continuity = std::make_shared<ContinuityBroker>();
    // The consent choices are loaded from the settings file on each call, not once here.
    backends.consent = [] { return load_continuity(mirn::settings_store::settings_path()); };
    backends.tool_opener =
        [](std::optional<std::string> connection) -> std::expected<void, std::string> {
        // The optional connection name, none included, goes into the VpnCompanion intent as given.
        auto opened = mirn::os_actions::tool_intent::open_tool(
            mirn::os_actions::tool_intent::VpnCompanion{std::move(connection)});
        if (!opened) return std::unexpected(opened.error().message);
        return {};
    };
    backends.open_page = portal_page_opener();
    backends.choose_file = [](const std::string& title) {
        // The chooser's answer is returned just as FileChooser::open gives it.
        return mirn::portal_xdg::FileChooser::open(title);
    };
    // The pane's constructor hands these service names to its reading schedule.
    backends.services = mirn::os_actions::service_names::network();
    return backends;
}

}  // namespace settings::panes::network
