#pragma once

// One Network pane on fake backends, hosted by the pane fixture with the application's cells.
// The status snapshot reads the fixture's private simulated device.

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "network_fakes.hpp"
#include "panes/network/network_doc.hpp"
#include "panes/network/network_pane.hpp"
#include "payloads/operation_commands.hpp"
#include "payloads/operation_key.hpp"
#include "sim_device/scoped_state.hpp"
#include "support/long_list_reach.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"

namespace settings::testing {

using actions::NetworkOperation;
namespace netop = actions::network;

inline std::string key_of(const NetworkOperation& operation) {
    return actions::operation_key(actions::command::kNetworkOperation, operation).value();
}

inline os_net::WifiNetwork visible(std::string ssid, std::uint8_t security, std::uint8_t signal,
                                   bool connected = false) {
    os_net::WifiNetwork n;
    n.ssid = std::move(ssid);
    n.security = security;
    n.secured = security != os_net::security_open;
    n.signal = signal;
    n.connected = connected;
    return n;
}

class NetworkHarness {
  public:
    // `scrolled`: the page in a scroll view, as the application shows it, for a list longer
    // than the window.
    explicit NetworkHarness(bool sharing = false, mirn::toolkit::Size viewport = {1280, 800},
                            bool scrolled = false)
        : device(),
          sharing(sharing),
          fixture(maybe_scrolled(scrolled,
                                 [this](const PaneInputs& in) -> mirn::toolkit::WidgetBox {
                                     auto made = std::make_unique<NetworkPane>(backends());
                                     made->with_operation_requests(*in.operation_requests)
                                         .with_operation_status(*in.operation_status);
                                     pane = made.get();
                                     return made;
                                 }),
                  Section::Network, viewport) {
        fixture.rebuild_pane();
        fixture.settle();
    }

    NetworkBackends backends() {
        NetworkBackends b;
        b.dispatcher = dispatcher;
        b.wifi_scanner = [this]() -> std::expected<std::vector<os_net::WifiNetwork>, std::string> {
            if (scan_throws) throw std::runtime_error(*scan_throws);
            return networks;
        };
        b.vpn_lister = [this]() -> std::expected<std::vector<VpnConnection>, std::string> {
            ++readings;
            if (vpn_failure) return std::unexpected(*vpn_failure);
            return vpns;
        };
        b.continuity = continuity;
        b.consent = [this] { return consent(sharing)(); };
        b.tool_opener = [this](std::optional<std::string> name) -> std::expected<void, std::string> {
            opened.push_back(name.value_or("(none)"));
            if (open_failure) return std::unexpected(*open_failure);
            return {};
        };
        b.open_page = [this](const std::string& uri, std::stop_token) -> std::expected<void, std::string> {
            pages.push_back(uri);
            return {};
        };
        b.choose_file = [this](const std::string&) { return chosen; };
        return b;
    }

    // Hands the operation over as the executor does once its checks passed; the status once
    // the pane settled.
    OperationStatus hand(const NetworkOperation& operation) {
        const std::string key = key_of(operation);
        fixture.cells().requests.publish(OperationRequest{operation, key});
        fixture.cells().status.publish(operation_status::Running{key});
        fixture.settle();
        return fixture.cells().status.get();
    }

    mirn::collab::Document& document() { return fixture.document(); }
    // Changes the simulated device as another program would, `from` in its document becoming
    // `to`; the next reading finds it so.
    void change_device(std::string_view from, std::string_view to) {
        std::string device = fixture.home().device_document();
        const auto at = device.find(from);
        if (at == std::string::npos) {
            throw std::runtime_error("the device document holds no " + std::string(from));
        }
        device.replace(at, from.size(), to);
        std::ofstream(fixture.home().device_file()) << device;
    }
    void press(std::string_view key) {
        doc::put(document(), key, true);
        fixture.settle();
    }
    const NetworkState& state() const { return pane->state(); }

    bool shows_text(std::string_view text) {
        for (const auto& node : page_nodes(fixture.pane())) {
            if (node.label == text) return true;
        }
        return false;
    }
    bool shows_node(std::string_view id) { return node_with_id(fixture.pane(), id).has_value(); }

    // The status query reads the device itself: a simulated one, never the machine's services.
    mirn::sim_device::ScopedDeviceState device;
    std::shared_ptr<FakeDispatcher> dispatcher = std::make_shared<FakeDispatcher>();
    std::shared_ptr<FakeContinuity> continuity = std::make_shared<FakeContinuity>();
    std::vector<os_net::WifiNetwork> networks = {visible("Home", os_net::security_wpa_psk, 3),
                                                 visible("Cafe", os_net::security_open, 1),
                                                 visible("Campus", os_net::security_enterprise, 7)};
    std::vector<VpnConnection> vpns = {{"Office", false}};
    // Set before a reading: the VPN listing fails with this text.
    std::optional<std::string> vpn_failure;
    // Set before a reading: the scan throws this text instead of answering.
    std::optional<std::string> scan_throws;
    std::vector<std::string> opened;
    // Set before a press: Corvane does not open, for this reason.
    std::optional<std::string> open_failure;
    std::vector<std::string> pages;
    // Status readings taken; the VPN list is the last part of each.
    std::atomic<int> readings{0};
    std::expected<std::vector<mirn::portal_xdg::ChosenFile>, mirn::portal_xdg::PortalError> chosen =
        std::vector<mirn::portal_xdg::ChosenFile>{};
    bool sharing;
    NetworkPane* pane = nullptr;
    PaneFixture fixture;

  private:
    static PaneFixture::Maker maybe_scrolled(bool scrolled, PaneFixture::Maker make) {
        return scrolled ? in_scroll_view(std::move(make)) : make;
    }
};

}  // namespace settings::testing
