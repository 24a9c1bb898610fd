#pragma once

// The fleet check: the active identity's fleet file, every certificate and revocation verified,
// the fleet speaking for that identity alone, and this device's key, turned into device rows.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "identities/identities.hpp"
#include "user_identity/records.hpp"

namespace mirn::device_fleet {

inline constexpr std::string_view kIdentityFolderUnknown =
    "no home folder is known for the identity folder";

struct FleetError {
    enum class Kind : std::uint8_t { not_found, permission_denied, invalid_data, other };
    Kind kind = Kind::other;
    std::string text;
    bool operator==(const FleetError&) const = default;
};

struct FleetCertificateRow {
    std::string label;
    std::string fingerprint;  // the key's first six bytes, "0A 1B 2C 3D 4E 5F"
    mirn::user_identity::PublicKey device_public_key{};
    bool this_device = false;
    bool revoked = false;
    bool can_act_as_host = false;
    bool operator==(const FleetCertificateRow&) const = default;
};

struct ActiveIdentity {
    std::filesystem::path dir;
    mirn::identities::IdentityEntry identity;
};

std::string key_fingerprint(const mirn::user_identity::PublicKey& key);

std::filesystem::path fleet_path(const std::filesystem::path& identity_dir,
                                 std::string_view identity_id);

std::expected<mirn::user_identity::StoredFleet, FleetError> load_verified_fleet(
    const std::filesystem::path& identity_dir, std::string_view identity_id);

std::expected<ActiveIdentity, FleetError> active_identity();

// This device's public key; the secret half is wiped before this returns.
std::expected<mirn::user_identity::PublicKey, FleetError> this_device_public_key();

std::expected<std::vector<FleetCertificateRow>, FleetError> fleet_certificate_rows();

}  // namespace mirn::device_fleet
