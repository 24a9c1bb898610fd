#pragma once

// Verification of a revocation entry against the identity that made it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "user_identity/canonical.hpp"
#include "user_identity/records.hpp"

namespace mirn::user_identity::revocation {

struct RevocationError {
    enum class Kind : std::uint8_t { Canonical, InvalidUserPublicKey, BadSignature };
    Kind kind = Kind::BadSignature;
    std::optional<canonical::CanonicalError> cause;  // set for Canonical

    std::string message() const;
    bool operator==(const RevocationError&) const = default;
};

// The digest the identity signs for `entry` (its signature field is ignored).
std::expected<canonical::Digest, RevocationError> revocation_signing_digest(
    const RevocationEntry& entry);

std::expected<void, RevocationError> verify_revocation_entry(const RevocationEntry& entry);

}  // namespace mirn::user_identity::revocation
