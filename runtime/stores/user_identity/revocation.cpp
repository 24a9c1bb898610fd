/*
 * Verifies revocation entries: the user key must be a valid point, and then the signature must
 * verify over the canonical revocation digest. revocation_signing_digest wraps a canonical digest
 * failure as a Canonical RevocationError that keeps the original error as its cause.
 */
#include "user_identity/revocation.hpp"

namespace mirn::user_identity::revocation {

std::string RevocationError::message() const {
    switch (kind) {
        case Kind::Canonical:
            // Without a cause, a fixed text is used.
            return cause ? cause->message() : "could not produce the signed form";
        case Kind::InvalidUserPublicKey:
            return "revocation names an invalid user public key";
        case Kind::BadSignature:
            return "revocation signature does not verify";
    }
    return "revocation is invalid";
}

std::expected<canonical::Digest, RevocationError> revocation_signing_digest(
    const RevocationEntry& entry) {
    auto digest = canonical::revocation_digest(entry);
    if (!digest) {
        return std::unexpected(RevocationError{RevocationError::Kind::Canonical, digest.error()});
    }
    return *digest;
}

std::expected<void, RevocationError> verify_revocation_entry(const RevocationEntry& entry) {
    using Kind = RevocationError::Kind;
    // The key is checked first, so an invalid key reports InvalidUserPublicKey even if the
    // signature would also fail.
    if (!canonical::valid_public_key(entry.user_public_key)) {
        return std::unexpected(RevocationError{Kind::InvalidUserPublicKey, {}});
    }
    auto digest = revocation_signing_digest(entry);
    // The error already carries the Canonical kind and its cause.
    if (!digest) return std::unexpected(digest.error());
    if (!canonical::signature_verifies(entry.user_public_key, *digest, entry.signature)) {
        return std::unexpected(RevocationError{Kind::BadSignature, {}});
    }
    return {};
}

}  // namespace mirn::user_identity::revocation
