#pragma once

// For the network implementation files only: the network section of the device document with
// the modems beside it, and the facts derived from them.

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "os_actions/device_access.hpp"
#include "os_actions/modem/modem_record.hpp"
#include "os_actions/network/network.hpp"
#include "os_actions/network/network_record.hpp"

namespace mirn::os_actions::network::detail {

using mirn::os_actions::detail::Json;

inline constexpr std::string_view kSection = "network";

// What the network operations read: the network section and the modems.
struct NetworkState {
    stored::Network net;
    modem::stored::Modems modems;
};

std::expected<NetworkState, Error> read_network(const Json& doc);

// Runs `fn(const NetworkState&) -> std::expected<T, Error>` on the device document.
template <class F>
auto read_network_state(F&& fn) -> std::invoke_result_t<F, const NetworkState&> {
    return mirn::os_actions::detail::read_device(
        [&](const Json& doc) -> std::invoke_result_t<F, const NetworkState&> {
            auto state = read_network(doc);
            if (!state) return std::unexpected(std::move(state.error()));
            return fn(std::as_const(*state));
        });
}

// Runs `fn(NetworkState&) -> std::expected<T, Error>`; the network section is written back and
// the document saved only when it succeeds.
template <class F>
auto change_network(F&& fn) -> std::invoke_result_t<F, NetworkState&> {
    return mirn::os_actions::detail::change_device(
        [&](Json& doc) -> std::invoke_result_t<F, NetworkState&> {
            auto state = read_network(doc);
            if (!state) return std::unexpected(std::move(state.error()));
            auto result = fn(*state);
            if (result) mirn::os_actions::detail::write_record(doc, kSection, state->net);
            return result;
        });
}

// The address an interface holds: its profile's static settings or its DHCP lease.
struct Lease {
    std::optional<std::string> address;
    std::optional<std::string> gateway;
    std::vector<std::string> dns;
};

bool wifi_radio_on(const stored::Network& net);
bool wired_up(const stored::Network& net);
const stored::Profile* find_profile(const stored::Network& net, const std::string& uuid);
stored::Profile* find_profile(stored::Network& net, const std::string& uuid);
const stored::Profile* active_wifi_profile(const stored::Network& net);
const stored::Scan* visible_network(const stored::Network& net, const std::string& ssid);
bool modem_ready(const modem::stored::Modems& modems);
Connectivity connectivity(const NetworkState& state);
// The connectivity of the document, for the operations of other areas that depend on it.
std::expected<Connectivity, Error> connectivity(const Json& doc);
Lease lease_of(const stored::Network& net, const std::string& interface_name,
               const stored::Profile* profile);
// Signal strength in percent as 0 to 3 bars.
std::uint8_t signal_bars(int percent);

bool valid_ipv4(const std::string& text);
bool valid_ip(const std::string& text);
// "a.b.c.d/prefix" with a prefix from 0 to 32.
bool valid_ipv4_with_prefix(const std::string& text);

std::unexpected<Error> unknown_profile(const std::string& uuid);

}  // namespace mirn::os_actions::network::detail
