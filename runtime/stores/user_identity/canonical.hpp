#pragma once

// The signed form of a record, written down once:
//   digest    = BLAKE2b-256( domain tag || compact JSON of the record in declared order, with
//                            its signature as 64 zero integers )
//   signature = Ed25519 detached signature over the 32-byte digest, by the identity's key.
// Tags: "mirn-device-cert-v1\n" for certificates, "mirn-revocation-v1\n" for revocations.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "user_identity/records.hpp"

namespace mirn::user_identity::canonical {

inline constexpr std::string_view kDeviceCertTag = "mirn-device-cert-v1\n";
inline constexpr std::string_view kRevocationTag = "mirn-revocation-v1\n";

using Digest = std::array<std::uint8_t, 32>;

struct CanonicalError {
    enum class Kind : std::uint8_t { serialize, deserialize };
    Kind kind = Kind::serialize;
    std::string text;

    std::string message() const;
    bool operator==(const CanonicalError&) const = default;
};

std::expected<Digest, CanonicalError> device_cert_digest(const DeviceCert& cert);
std::expected<Digest, CanonicalError> revocation_digest(const RevocationEntry& entry);

// Whether `key` is a usable Ed25519 public key (a valid point of the main subgroup).
bool valid_public_key(const PublicKey& key);

// Whether `signature` by `key` over `digest` verifies.
bool signature_verifies(const PublicKey& key, const Digest& digest, const Signature& signature);

}  // namespace mirn::user_identity::canonical
