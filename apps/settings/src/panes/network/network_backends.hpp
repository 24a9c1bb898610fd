#pragma once

// What the Network pane talks to, each behind a handle a test can replace: the dispatcher for
// switches and joins, the Wi-Fi scanner, the VPN lister, the Wi-Fi continuity service, the
// person's continuity choices and the VPN companion. Every call may block; the pane makes them
// from its jobs and worker threads only, except the companion, which starts a program.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "collaboration/wifi_continuity.hpp"
#include "os_actions/dispatcher.hpp"
#include "os_actions/network/network.hpp"
#include "panes/network/network_portal.hpp"
#include "preferences/continuity_privacy.hpp"
#include "secret/secret_string.hpp"

namespace settings::panes::network {

namespace os_net = mirn::os_actions::network;

// A VPN connection as the pane keeps it.
struct VpnConnection {
    std::string name;
    bool active = false;
    bool operator==(const VpnConnection&) const = default;
};

using WifiScanner = std::function<std::expected<std::vector<os_net::WifiNetwork>, std::string>()>;
// The networks in range again after the strengths of those access points changed.
using StrengthReader = std::function<std::expected<std::vector<os_net::WifiNetwork>, std::string>(
    const std::vector<std::string>&)>;
using VpnLister = std::function<std::expected<std::vector<VpnConnection>, std::string>()>;
// Opens the VPN companion, at one connection when named.
using ToolOpener = std::function<std::expected<void, std::string>(std::optional<std::string>)>;
// The person's continuity choices as they stand now.
using ConsentReader = std::function<ContinuityPrivacy()>;

// The Wi-Fi continuity service's requests and replies (the runtime's).
namespace continuity = mirn::collaboration::broker;

using ContinuityRequest = continuity::WifiContinuityRequest;
using ContinuityReply = continuity::WifiContinuityReply;

// The Wi-Fi continuity service: seals passwords for the person's certified devices and hands
// them back. Called from worker threads; an implementation is safe to call from several.
class ContinuityService {
  public:
    virtual ~ContinuityService() = default;
    // A reply, or the text of a transport or service error.
    virtual std::expected<ContinuityReply, std::string> call(const ContinuityRequest& request) = 0;
};

// The class a network's security kind travels under; none when it is not shareable.
std::optional<continuity::NetworkClass> continuity_class(std::uint8_t security);

// Whether the person lets this device share Wi-Fi passwords: the master switch and the Wi-Fi
// choice both on.
bool wifi_sharing_allowed(const ContinuityPrivacy& choices);

struct NetworkBackends {
    std::shared_ptr<mirn::os_actions::Dispatcher> dispatcher;
    WifiScanner wifi_scanner;
    // None: a change of strengths reads the whole list with `wifi_scanner`.
    StrengthReader strength_reader;
    VpnLister vpn_lister;
    std::shared_ptr<ContinuityService> continuity;
    ConsentReader consent;
    ToolOpener tool_opener;
    PageOpener open_page;
    FileChooserCall choose_file;
    // The system services whose announcements mean the snapshot may be out of date, by bus name.
    std::vector<std::string> services;
};

// The device's own: the default dispatcher, the network layer's lists, the runtime's Wi-Fi
// continuity service, the choices in the settings document, the companion on $PATH and the
// session's desktop portal.
NetworkBackends live_backends();

}  // namespace settings::panes::network
