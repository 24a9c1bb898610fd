#pragma once

// For the implementation files of os_actions only: the checks every network backend makes
// before it changes anything, so the simulated device and the system refuse the same input
// with the same words.

#include <expected>
#include <cstdint>
#include <string>
#include <string_view>

#include "os_actions/error.hpp"
#include "os_actions/network/network.hpp"
#include "secret/secret_string.hpp"

namespace mirn::os_actions::network::detail {

std::expected<void, Error> check_ipv4(const Ipv4Settings& settings);
bool valid_proxy_url(const std::string& url);
std::expected<void, Error> check_policy_patch(const ConnectionPolicyPatch& patch);
std::expected<void, Error> check_mobile_profile(const std::string& name, const std::string& apn);
// A Wi-Fi password as NetworkManager judges it for the network's security (WifiSecurity): a
// WPA passphrase is 8 to 63 bytes or a raw key of 64 hexadecimal digits, a WPA3 (SAE) password
// any length, a WEP key or passphrase 1 to 64 bytes.
std::expected<void, Error> check_passphrase(const std::string& ssid, std::uint8_t security,
                                            const mirn::secret::SecretString& passphrase);
// Whether a WEP key is given as the key itself (5 or 13 characters, or 10 or 26 hexadecimal
// digits) rather than as a passphrase the key is made from.
bool wep_key_is_raw(std::string_view key);
// The CA file is mandatory: server certificate validation is never turned off.
std::expected<void, Error> check_enterprise(const EnterpriseWifiConfiguration& configuration,
                                            const mirn::secret::SecretString& password);
// "peap", "ttls" or "tls".
const char* method_name(EapMethod method);

}  // namespace mirn::os_actions::network::detail
