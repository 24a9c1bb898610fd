/*
 * Revokes a certified device by signing a revocation entry with the active identity's key and
 * writing the identity's fleet back, and names the controls of a device row. revoke_device checks,
 * in order, that an active identity exists, that the device is not this one, that the fleet
 * certifies it, and that it is not yet revoked. Only then does it load the signer and check the
 * signer's key against the identity. The entry is signed over a digest and verified before it is
 * appended and the fleet is written.
 */
#include "panes/devices_sync/revocation.hpp"

#include <algorithm>

#include "atomic_file/atomic_file.hpp"
#include "collab/object_id.hpp"
#include "identities/signing_identity.hpp"
#include "device_fleet/fleet_check.hpp"
#include "user_identity/revocation.hpp"

namespace settings::panes::devices_sync {

using mirn::device_fleet::active_identity;
using mirn::device_fleet::fleet_path;
using mirn::device_fleet::load_verified_fleet;
using mirn::device_fleet::this_device_public_key;
namespace {

namespace identity = mirn::user_identity;

// The rewritten fleet file is readable and writable by its owner only.
constexpr mode_t kFleetFileMode = 0600;

std::string device_path(std::string_view part, const identity::PublicKey& key) {
    // For example, part revoke gives device_mesh.personal_device.revoke.<hex of key>.edit. The
    // three paths differ only in that part.
    return "device_mesh.personal_device." + std::string(part) + "." +
           personal_device_control_id(key) + ".edit";
}

}  // namespace

std::string personal_device_control_id(const identity::PublicKey& key) {
    return mirn::collab::hex_of(key);
}

std::string device_revoke_path(const identity::PublicKey& key) { return device_path("revoke", key); }
std::string device_cancel_path(const identity::PublicKey& key) { return device_path("cancel", key); }
std::string device_reason_path(const identity::PublicKey& key) { return device_path("reason", key); }

identity::RevocationReason revocation_reason(const std::optional<std::string>& text) {
    // Comparison is exact, so "lost" in lower case, or no text at all, falls back to retired.
    if (text == "Lost") return identity::RevocationReason::lost;
    if (text == "Stolen") return identity::RevocationReason::stolen;
    if (text == "Compromised") return identity::RevocationReason::compromised;
    return identity::RevocationReason::retired;
}

std::uint64_t revocation_time_ns(std::chrono::system_clock::time_point now) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch());
    // Times before the epoch become 0 instead of wrapping to a huge unsigned value.
    return since.count() < 0 ? 0 : static_cast<std::uint64_t>(since.count());
}

std::expected<void, std::string> revoke_device(const identity::PublicKey& device,
                                               identity::RevocationReason reason,
                                               std::chrono::system_clock::time_point now) {
    auto active = active_identity();
    if (!active) return std::unexpected(active.error().text);
    auto own = this_device_public_key();
    if (!own) return std::unexpected(own.error().text);
    // Self-revocation is refused before the fleet is even loaded.
    if (*own == device) return std::unexpected(std::string(kRevokingThisDevice));

    auto fleet = load_verified_fleet(active->dir, active->identity.id);
    if (!fleet) return std::unexpected(fleet.error().text);
    const auto certified = std::ranges::any_of(
        fleet->certificates, [&](const identity::DeviceCert& cert) {
            return cert.device_public_key == device;
        });
    if (!certified) return std::unexpected(std::string(kDeviceNotEnrolled));
    const auto already = std::ranges::any_of(
        fleet->revocations, [&](const identity::RevocationEntry& entry) {
            return entry.revoked_device_public_key == device;
        });
    // An existing revocation returns success without writing, so revoking a device twice leaves
    // one entry.
    if (already) return {};

    auto key_path = mirn::identities::unix::resolve_active_identity(active->dir);
    // Both a failure to resolve and an empty result mean no usable key file, and they are reported
    // the same way.
    if (!key_path || !*key_path) {
        return std::unexpected(std::string(kSigningIdentityUnavailable));
    }
    auto signer = mirn::identities::load_from_path(**key_path);
    if (!signer) return std::unexpected(std::move(signer.error()));
    const std::vector<std::uint8_t>& identity_key = active->identity.public_key;
    // The signing key must equal the public key recorded for the identity that owns this fleet.
    if (!std::ranges::equal(signer->public_key(), identity_key)) {
        return std::unexpected(std::string(kSigningIdentityMismatch));
    }

    identity::RevocationEntry entry;
    std::ranges::copy(signer->public_key(), entry.user_public_key.begin());
    entry.revoked_device_public_key = device;
    entry.revoked_at_ns = revocation_time_ns(now);
    entry.reason = reason;
    // The signature is zeroed before the digest is taken, so the digest covers a known value in
    // that field. The real signature replaces it afterwards.
    entry.signature.fill(0);
    auto digest = identity::revocation::revocation_signing_digest(entry);
    if (!digest) return std::unexpected(digest.error().message());
    entry.signature = signer->sign(*digest);
    // The finished entry is verified before the fleet is changed, so a failure here leaves the
    // file as it was.
    if (auto checked = identity::revocation::verify_revocation_entry(entry); !checked) {
        return std::unexpected(checked.error().message());
    }

    fleet->revocations.push_back(entry);
    auto bytes = identity::write_fleet(*fleet);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    // The file path comes from the same directory and identity id that load_verified_fleet read,
    // so the write replaces the fleet that was checked.
    return mirn::atomic_file::write(fleet_path(active->dir, active->identity.id), *bytes,
                                    kFleetFileMode);
}

}  // namespace settings::panes::devices_sync
