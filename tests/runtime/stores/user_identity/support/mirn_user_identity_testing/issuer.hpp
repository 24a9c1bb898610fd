/*
 * Builds Ed25519 key pairs from a seed made of one repeated byte with libsodium, and signs device
 * certificates and revocation entries the way an identity would. Issuer fills each record with its
 * own public key as the user key and then signs the canonical digest of the record. The digest
 * covers the record's fields, so a test that edits a record afterwards must call sign again to get
 * a valid signature. The same seed byte always gives the same keys, which keeps tests
 * deterministic.
 */
#pragma once

// Signs certificates and revocations as an identity would, from a fixed seed.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>

#include "user_identity/canonical.hpp"
#include "user_identity/records.hpp"

namespace mirn::user_identity::testing {

// An Ed25519 key pair from a seed filled with `seed_byte`: the 64-byte secret (seed, then the
// public key) and the public key.
struct KeyPair {
    std::array<std::uint8_t, 64> secret{};
    PublicKey public_key{};

    static KeyPair from_seed(std::uint8_t seed_byte) {
        // If libsodium cannot initialise, a default-constructed pair is returned instead of
        // calling into the library.
        if (sodium_init() < 0) return {};
        std::array<std::uint8_t, 32> seed{};
        seed.fill(seed_byte);
        KeyPair pair;
        // crypto_sign_seed_keypair derives the keys deterministically from the 32-byte seed and
        // writes the public key into the second half of the secret.
        crypto_sign_seed_keypair(pair.public_key.data(), pair.secret.data(), seed.data());
        return pair;
    }
};

class Issuer {
  public:
    // The default seed is 7; tests pass other bytes such as 9, 3 or 4 to get distinct keys.
    explicit Issuer(std::uint8_t seed_byte = 7) : keys_(KeyPair::from_seed(seed_byte)) {}

    const PublicKey& public_key() const { return keys_.public_key; }

    // By default a certificate is issued at 1, never expires and does not allow acting as host.
    DeviceCert cert(const PublicKey& device, std::string label, std::uint64_t issued_at_ns = 1,
                    std::optional<std::uint64_t> expires_at_ns = std::nullopt,
                    bool host = false) const {
        DeviceCert cert;
        cert.user_public_key = keys_.public_key;
        cert.device_public_key = device;
        cert.device_label = std::move(label);
        cert.capabilities.can_act_as_host = host;
        cert.issued_at_ns = issued_at_ns;
        cert.expires_at_ns = expires_at_ns;
        sign(cert);
        return cert;
    }

    RevocationEntry revocation(const PublicKey& device,
                               RevocationReason reason = RevocationReason::retired) const {
        RevocationEntry entry;
        entry.user_public_key = keys_.public_key;
        entry.revoked_device_public_key = device;
        // A fixed revocation time keeps the entries, and so their digests and signatures,
        // reproducible.
        entry.revoked_at_ns = 42;
        entry.reason = reason;
        sign(entry);
        return entry;
    }

    void sign(DeviceCert& cert) const {
        // Signs the canonical digest of the certificate's fields and writes the signature into the
        // certificate itself.
        sign_digest(*canonical::device_cert_digest(cert), cert.signature);
    }
    void sign(RevocationEntry& entry) const {
        sign_digest(*canonical::revocation_digest(entry), entry.signature);
    }

  private:
    // A detached signature over the digest bytes, made with the 64-byte secret; the
    // signature-length output is not needed, so it is passed as nullptr.
    void sign_digest(const canonical::Digest& digest, Signature& out) const {
        crypto_sign_detached(out.data(), nullptr, digest.data(), digest.size(),
                             keys_.secret.data());
    }

    KeyPair keys_;
};

}  // namespace mirn::user_identity::testing
