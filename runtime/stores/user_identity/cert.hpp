#pragma once

// Verification of a device certificate against the identity that issued it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "user_identity/canonical.hpp"
#include "user_identity/records.hpp"

namespace mirn::user_identity::cert {

struct DeviceCertError {
    enum class Kind : std::uint8_t {
        Canonical,
        InvalidUserPublicKey,
        BadSignature,
        Expired,
        NotYetValid,
        InvalidValidity,
    };
    Kind kind = Kind::BadSignature;
    std::optional<canonical::CanonicalError> cause;  // set for Canonical

    std::string message() const;
    bool operator==(const DeviceCertError&) const = default;
};

// Valid while issued <= now < expiry; an expiry at or before the issue time is never valid.
std::expected<void, DeviceCertError> verify_device_cert_at(const DeviceCert& cert,
                                                           std::uint64_t now_ns);
// The same at the system clock's present time.
std::expected<void, DeviceCertError> verify_device_cert(const DeviceCert& cert);

// The system clock as u64 nanoseconds since the Unix epoch: 0 before the epoch, saturated.
std::uint64_t now_unix_ns();

}  // namespace mirn::user_identity::cert
