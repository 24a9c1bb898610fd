#pragma once

// Withdrawing a certified device: a revocation signed by the active identity, appended to the
// identity's fleet file, which is replaced as a whole. Runs on the UI thread: it reads a few
// small local files and signs once.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "user_identity/records.hpp"

namespace settings::panes::devices_sync {

inline constexpr std::string_view kRevokingThisDevice =
    "use another trusted device to revoke the device you are using";
inline constexpr std::string_view kDeviceNotEnrolled = "device is not enrolled";
inline constexpr std::string_view kSigningIdentityUnavailable = "active identity is unavailable";
inline constexpr std::string_view kSigningIdentityMismatch =
    "active signing identity does not match its device fleet";

// A device key as a control id: 64 lower-case hexadecimal digits, two per byte in byte order.
std::string personal_device_control_id(const mirn::user_identity::PublicKey& key);

// The document paths of a device row's revoke and cancel buttons and its reason list.
std::string device_revoke_path(const mirn::user_identity::PublicKey& key);
std::string device_cancel_path(const mirn::user_identity::PublicKey& key);
std::string device_reason_path(const mirn::user_identity::PublicKey& key);

// "Lost", "Stolen" and "Compromised" name their reason; any other text, or none, is Retired.
mirn::user_identity::RevocationReason revocation_reason(const std::optional<std::string>& text);

// Nanoseconds since the Unix epoch; 0 before it.
std::uint64_t revocation_time_ns(std::chrono::system_clock::time_point now);

// Revokes the device with key `device` in the active identity's fleet, unless a revocation of
// it is already there. The failure is the text the device list shows.
std::expected<void, std::string> revoke_device(const mirn::user_identity::PublicKey& device,
                                               mirn::user_identity::RevocationReason reason,
                                               std::chrono::system_clock::time_point now);

}  // namespace settings::panes::devices_sync
