/*
 * Loads the active identity's device fleet and turns it into rows for display. active_identity
 * finds the identity folder and its active entry. load_verified_fleet reads fleets/<id>.json under
 * that folder and refuses it unless its schema, its identity and every certificate and revocation
 * check out. fleet_certificate_rows further requires that all of them belong to the active user
 * key before marking each device as this one or as revoked. Where a system call failed, the
 * FleetError kind is mapped from errno.
 */
#include "device_fleet/fleet_check.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "atomic_file/safe_read.hpp"
#include "device_fleet/identity_root.hpp"
#include "user_identity/cert.hpp"
#include "user_identity/persist.hpp"
#include "user_identity/revocation.hpp"

namespace mirn::device_fleet {
namespace {

namespace identity = mirn::user_identity;
using Kind = FleetError::Kind;

FleetError from_errno(int error, const std::filesystem::path& path) {
    // ENOENT maps to not_found, EACCES and EPERM to permission_denied, and any other code to
    // other.
    const Kind kind = error == ENOENT    ? Kind::not_found
                      : error == EACCES || error == EPERM ? Kind::permission_denied
                                                          : Kind::other;
    return {kind, path.string() + ": " + std::strerror(error)};
}

// The whole file. Another device's sync writes it: a FIFO or a device at its place is refused
// at once rather than waited on or read without end, and so is a fleet beyond the document limit.
std::expected<std::string, FleetError> read_whole(const std::filesystem::path& path) {
    auto bytes = mirn::atomic_file::read_document(path);
    if (!bytes) {
        // A nonzero code is a system error; otherwise the reader gives only a reason, which is
        // reported as other.
        if (bytes.error().code != 0) return std::unexpected(from_errno(bytes.error().code, path));
        return std::unexpected(
            FleetError{Kind::other, path.string() + ": " + bytes.error().reason});
    }
    // No bytes and no error, as for a link to nothing, is reported as not found.
    if (!*bytes) return std::unexpected(from_errno(ENOENT, path));
    return std::move(**bytes);
}

bool same_key(const identity::PublicKey& key, const std::vector<std::uint8_t>& other) {
    // Sizes are compared first, so std::equal never reads past the end of other.
    return other.size() == key.size() && std::equal(key.begin(), key.end(), other.begin());
}

}  // namespace

std::string key_fingerprint(const identity::PublicKey& key) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Shows the first six key bytes as uppercase hex pairs separated by spaces; for example, bytes
    // 0x0a, 0xff, ... give "0A FF ...". The key must hold at least six bytes.
    for (std::size_t i = 0; i < 6; ++i) {
        if (i != 0) out += ' ';
        out += kDigits[key[i] >> 4];
        out += kDigits[key[i] & 0x0f];
    }
    return out;
}

std::filesystem::path fleet_path(const std::filesystem::path& identity_dir,
                                 std::string_view identity_id) {
    return identity_dir / "fleets" / (std::string(identity_id) + ".json");
}

std::expected<identity::StoredFleet, FleetError> load_verified_fleet(
    const std::filesystem::path& identity_dir, std::string_view identity_id) {
    auto bytes = read_whole(fleet_path(identity_dir, identity_id));
    if (!bytes) return std::unexpected(bytes.error());
    auto fleet = identity::read_fleet(*bytes);
    if (!fleet) return std::unexpected(FleetError{Kind::invalid_data, fleet.error()});
    // A fleet stored under one identity's name but naming another is refused, as is any schema
    // other than 1.
    if (fleet->schema_version != 1 || fleet->identity_id != identity_id) {
        return std::unexpected(
            FleetError{Kind::invalid_data, "device fleet identity/schema mismatch"});
    }
    // A single certificate or revocation that fails its check rejects the whole fleet.
    for (const identity::DeviceCert& cert : fleet->certificates) {
        if (auto checked = identity::cert::verify_device_cert(cert); !checked) {
            return std::unexpected(FleetError{Kind::invalid_data, checked.error().message()});
        }
    }
    for (const identity::RevocationEntry& entry : fleet->revocations) {
        if (auto checked = identity::revocation::verify_revocation_entry(entry); !checked) {
            return std::unexpected(FleetError{Kind::invalid_data, checked.error().message()});
        }
    }
    return std::move(*fleet);
}

std::expected<ActiveIdentity, FleetError> active_identity() {
    auto dir = mirn::identities::unix::identity_dir_from_env();
    if (!dir) {
        return std::unexpected(FleetError{Kind::other, std::string(kIdentityFolderUnknown)});
    }
    auto identities = mirn::identities::unix::list_identities(*dir);
    if (!identities) return std::unexpected(FleetError{Kind::other, identities.error()});
    for (mirn::identities::IdentityEntry& entry : *identities) {
        // The first active entry in the listed order wins.
        if (entry.active) return ActiveIdentity{*dir, std::move(entry)};
    }
    return std::unexpected(FleetError{Kind::not_found, "no active identity"});
}

std::expected<identity::PublicKey, FleetError> this_device_public_key() {
    const auto paths = identity_key_paths(identity_root());
    // The public key is derived from the stored device key; a read failure carries its text as
    // kind other.
    auto key = identity::persist::read_device_key(paths[2]);
    if (!key) return std::unexpected(FleetError{Kind::other, key.error().text});
    return key->public_key();
}

std::expected<std::vector<FleetCertificateRow>, FleetError> fleet_certificate_rows() {
    auto active = active_identity();
    if (!active) return std::unexpected(active.error());
    auto fleet = load_verified_fleet(active->dir, active->identity.id);
    if (!fleet) return std::unexpected(fleet.error());
    const std::vector<std::uint8_t>& user_key = active->identity.public_key;
    // Every certificate and revocation must bind to the active identity's public key, compared
    // byte for byte.
    const bool foreign_cert =
        std::ranges::any_of(fleet->certificates, [&](const identity::DeviceCert& cert) {
            return !same_key(cert.user_public_key, user_key);
        });
    const bool foreign_revocation =
        std::ranges::any_of(fleet->revocations, [&](const identity::RevocationEntry& entry) {
            return !same_key(entry.user_public_key, user_key);
        });
    if (foreign_cert || foreign_revocation) {
        return std::unexpected(
            FleetError{Kind::invalid_data, "device fleet contains another identity"});
    }
    // This key is needed to mark the row for this device; failing to read it fails the whole call.
    auto own = this_device_public_key();
    if (!own) return std::unexpected(own.error());
    std::vector<FleetCertificateRow> rows;
    rows.reserve(fleet->certificates.size());
    for (const identity::DeviceCert& cert : fleet->certificates) {
        // A certificate is revoked when any revocation names its device key; rows keep the fleet's
        // certificate order.
        const bool revoked =
            std::ranges::any_of(fleet->revocations, [&](const identity::RevocationEntry& entry) {
                return entry.revoked_device_public_key == cert.device_public_key;
            });
        rows.push_back(FleetCertificateRow{cert.device_label, key_fingerprint(cert.device_public_key),
                                           cert.device_public_key, cert.device_public_key == *own,
                                           revoked, cert.capabilities.can_act_as_host});
    }
    return rows;
}

}  // namespace mirn::device_fleet
