#pragma once

// What the Bluetooth pane says: its status line and the messages it reports for the operations
// handed to it. One place, so the page, the reports and the tests read the same texts.

#include <optional>
#include <string>
#include <string_view>

namespace settings::panes::bluetooth::msg {

inline constexpr std::string_view kPoweredOn = "Bluetooth is on.";
inline constexpr std::string_view kPoweredOff = "Bluetooth is off.";
inline constexpr std::string_view kEnabled = "Bluetooth enabled.";
inline constexpr std::string_view kDisabled = "Bluetooth disabled.";
inline constexpr std::string_view kDiscoveryStarted = "Discovery started. Use Refresh as devices wake up.";
inline constexpr std::string_view kDiscoveryStopped = "Discovery stopped.";
inline constexpr std::string_view kReportedDiscoveryStarted = "Bluetooth discovery started.";
inline constexpr std::string_view kReportedDiscoveryStopped = "Bluetooth discovery stopped.";
inline constexpr std::string_view kRefreshed = "Bluetooth devices refreshed.";
inline constexpr std::string_view kDeviceGone = "Bluetooth device is no longer available";
inline constexpr std::string_view kPairingBusy = "Bluetooth pairing is already in progress";
// The error of a pairing whose worker ended without sending its result.
inline constexpr std::string_view kPairingNoAnswer = "the pairing ended without an answer";
// The name of a device that left the list while it was being paired.
inline constexpr std::string_view kUnnamedDevice = "Device";
inline constexpr std::string_view kWindowClosing = "the settings window is closing";

std::string power_failed(std::string_view error);
std::string discovery_failed(std::string_view error);
std::string reported_discovery_failed(std::string_view error);
std::string refresh_failed(std::string_view error);
std::string reported_refresh_failed(std::string_view error);
// Said where the list would be when it was not read: why, when no press's answer says it.
std::string list_unread(const std::optional<std::string>& why);
std::string pairing(std::string_view name);
std::string paired_and_connected(std::string_view name);
std::string paired_not_connected(std::string_view name, std::string_view reason);
std::string pair_failed(std::string_view name, std::string_view error);
std::string pairing_cancelled(std::string_view name);
std::string cancel_failed(std::string_view error);
std::string connected(std::string_view name);
std::string disconnected(std::string_view name);
// `word` is "connect" or "disconnect".
std::string link_failed(std::string_view word, std::string_view name, std::string_view error);
std::string trusted(std::string_view name);
std::string untrusted(std::string_view name);
std::string trust_failed(std::string_view error);
std::string renamed(std::string_view alias);
std::string rename_failed(std::string_view name, std::string_view error);
std::string rename_needs_name(std::string_view name);
std::string forget_asked(std::string_view name);
std::string forgotten(std::string_view name);
std::string reported_forgotten(std::string_view name);
std::string forget_failed(std::string_view name, std::string_view error);

}  // namespace settings::panes::bluetooth::msg
