#pragma once

// The records that speak for a person's devices, with their JSON form:
//   - keys are arrays of exactly 32 integers 0..255; signatures are written as 64 integers and
//     read from integers or a string (its bytes after escapes);
//   - timestamps are u64 nanoseconds since the Unix epoch;
//   - every record is read strictly (unknown or repeated members fail), in object form or as an
//     array of its values in declared order, and written in declared order.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace mirn::user_identity {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kSignatureSize = 64;

using PublicKey = std::array<std::uint8_t, kKeySize>;
using Signature = std::array<std::uint8_t, kSignatureSize>;

struct KeyCodec {
    static std::string expecting();
    static bool read(mirn::json::Reader& r, PublicKey& out);
    static void write(mirn::json::Writer& w, const PublicKey& value);
};

struct SignatureCodec {
    static std::string expecting();
    static bool read(mirn::json::Reader& r, Signature& out);
    static void write(mirn::json::Writer& w, const Signature& value);
};

enum class RevocationReason : std::uint8_t { lost = 0, stolen = 1, retired = 2, compromised = 3 };

constexpr auto json_enum(std::type_identity<RevocationReason>) {
    return mirn::json::enumeration<RevocationReason>(
        "RevocationReason", {{RevocationReason::lost, "Lost"},
                             {RevocationReason::stolen, "Stolen"},
                             {RevocationReason::retired, "Retired"},
                             {RevocationReason::compromised, "Compromised"}});
}

// The reason a person picked: "Lost", "Stolen" and "Compromised" are their own; anything else
// is a retirement.
RevocationReason reason_from_choice(std::string_view choice);

struct RevocationEntry {
    PublicKey user_public_key{};
    PublicKey revoked_device_public_key{};
    std::uint64_t revoked_at_ns = 0;
    RevocationReason reason = RevocationReason::retired;
    Signature signature{};
    bool operator==(const RevocationEntry&) const = default;
};

struct DeviceCapabilities {
    bool can_own_workspaces = false;
    bool can_admit_devices = false;
    bool can_act_as_host = false;
    bool can_read_all_workspaces = false;
    bool operator==(const DeviceCapabilities&) const = default;
};

struct DeviceCert {
    PublicKey user_public_key{};
    PublicKey device_public_key{};
    std::string device_label;
    DeviceCapabilities capabilities;
    std::uint64_t issued_at_ns = 0;
    std::optional<std::uint64_t> expires_at_ns;  // none: never expires
    Signature signature{};
    bool operator==(const DeviceCert&) const = default;
};

struct StoredFleet {
    std::uint32_t schema_version = 1;
    std::string identity_id;
    std::vector<DeviceCert> certificates;
    std::vector<RevocationEntry> revocations;
    bool operator==(const StoredFleet&) const = default;
};

inline auto json_record(std::type_identity<RevocationEntry>) {
    using namespace mirn::json;
    return record<RevocationEntry>(
               "RevocationEntry",
               field<KeyCodec>("user_public_key", &RevocationEntry::user_public_key),
               field<KeyCodec>("revoked_device_public_key",
                               &RevocationEntry::revoked_device_public_key),
               field("revoked_at_ns", &RevocationEntry::revoked_at_ns),
               field("reason", &RevocationEntry::reason),
               field<SignatureCodec>("signature", &RevocationEntry::signature))
        .strict();
}

inline auto json_record(std::type_identity<DeviceCapabilities>) {
    using namespace mirn::json;
    return record<DeviceCapabilities>(
               "DeviceCapabilities",
               field("can_own_workspaces", &DeviceCapabilities::can_own_workspaces),
               field("can_admit_devices", &DeviceCapabilities::can_admit_devices),
               field("can_act_as_host", &DeviceCapabilities::can_act_as_host),
               field("can_read_all_workspaces", &DeviceCapabilities::can_read_all_workspaces))
        .strict();
}

inline auto json_record(std::type_identity<DeviceCert>) {
    using namespace mirn::json;
    return record<DeviceCert>("DeviceCert",
                              field<KeyCodec>("user_public_key", &DeviceCert::user_public_key),
                              field<KeyCodec>("device_public_key", &DeviceCert::device_public_key),
                              field("device_label", &DeviceCert::device_label),
                              field("capabilities", &DeviceCert::capabilities),
                              field("issued_at_ns", &DeviceCert::issued_at_ns),
                              field("expires_at_ns", &DeviceCert::expires_at_ns),
                              field<SignatureCodec>("signature", &DeviceCert::signature))
        .strict();
}

inline auto json_record(std::type_identity<StoredFleet>) {
    using namespace mirn::json;
    return record<StoredFleet>("StoredFleet", field("schema_version", &StoredFleet::schema_version),
                               field("identity_id", &StoredFleet::identity_id),
                               field("certificates", &StoredFleet::certificates),
                               field("revocations", &StoredFleet::revocations))
        .strict();
}

// A fleet document, or the JSON reader's message.
std::expected<StoredFleet, std::string> read_fleet(std::string_view bytes);

// The fleet as the fleet file holds it: indented two spaces, one element per line, no newline
// after the closing brace.
std::expected<std::string, std::string> write_fleet(const StoredFleet& fleet);

}  // namespace mirn::user_identity
