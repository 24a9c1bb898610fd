/*
 * Checks a device certificate in a fixed order: the user key is a valid point, the validity window
 * is well formed, the signature over the canonical digest verifies, and only then the time window.
 * Each failure maps to a DeviceCertError kind, with a canonical error kept as the cause, and
 * message turns kinds into text. now_unix_ns supplies the clock for the variant that takes no
 * time.
 */
#include "user_identity/cert.hpp"

#include <chrono>
#include <limits>

namespace mirn::user_identity::cert {

std::string DeviceCertError::message() const {
    switch (kind) {
        case Kind::Canonical:
            // A Canonical error built without a cause still gets a fixed text.
            return cause ? cause->message() : "could not produce the signed form";
        case Kind::InvalidUserPublicKey:
            return "device certificate names an invalid user public key";
        case Kind::BadSignature:
            return "device certificate signature does not verify";
        case Kind::Expired:
            return "device certificate has expired";
        case Kind::NotYetValid:
            return "device certificate is not yet valid";
        case Kind::InvalidValidity:
            return "device certificate expires before it is issued";
    }
    return "device certificate is invalid";
}

std::expected<void, DeviceCertError> verify_device_cert_at(const DeviceCert& cert,
                                                           std::uint64_t now_ns) {
    using Kind = DeviceCertError::Kind;
    if (!canonical::valid_public_key(cert.user_public_key)) {
        return std::unexpected(DeviceCertError{Kind::InvalidUserPublicKey, {}});
    }
    // This is checked before the signature, so a malformed window reports InvalidValidity even
    // when the signature is also bad.
    if (cert.expires_at_ns && *cert.expires_at_ns <= cert.issued_at_ns) {
        return std::unexpected(DeviceCertError{Kind::InvalidValidity, {}});
    }
    auto digest = canonical::device_cert_digest(cert);
    if (!digest) return std::unexpected(DeviceCertError{Kind::Canonical, digest.error()});
    if (!canonical::signature_verifies(cert.user_public_key, *digest, cert.signature)) {
        return std::unexpected(DeviceCertError{Kind::BadSignature, {}});
    }
    // Time checks come last, so a certificate whose signature fails reports BadSignature, never
    // Expired or NotYetValid.
    if (now_ns < cert.issued_at_ns) return std::unexpected(DeviceCertError{Kind::NotYetValid, {}});
    // Expiry is exclusive: with expires_at_ns 100, now 99 passes and now 100 fails.
    if (cert.expires_at_ns && now_ns >= *cert.expires_at_ns) {
        return std::unexpected(DeviceCertError{Kind::Expired, {}});
    }
    return {};
}

std::expected<void, DeviceCertError> verify_device_cert(const DeviceCert& cert) {
    return verify_device_cert_at(cert, now_unix_ns());
}

std::uint64_t now_unix_ns() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before the epoch gives 0 rather than a wrapped, huge value.
    if (since.count() < 0) return 0;
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const auto s = static_cast<std::uint64_t>(secs.count());
    // The overflow test divides instead of multiplying, so the test itself cannot overflow; about
    // 584 years after the epoch the maximum is returned.
    if (s > (kMax - static_cast<std::uint64_t>(nanos.count())) / 1'000'000'000ULL) return kMax;
    return s * 1'000'000'000ULL + static_cast<std::uint64_t>(nanos.count());
}

}  // namespace mirn::user_identity::cert
