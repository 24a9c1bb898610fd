/*
 * Computes the digests that identity records are signed over, and checks Ed25519 keys and
 * signatures with libsodium. digest_of blanks a copy's signature, writes the copy as compact JSON,
 * and hashes a domain tag followed by that JSON; device_cert_digest and revocation_digest only
 * choose the tag. Both checks call sodium_init first and return false when it fails.
 */
#include "user_identity/canonical.hpp"

#include <sodium.h>

#include <optional>
#include <utility>

namespace mirn::user_identity::canonical {
namespace {

template <class Record>
std::expected<Digest, CanonicalError> digest_of(std::string_view tag, Record record) {
    // The record arrives by value, so blanking the signature leaves the caller's record unchanged,
    // and the digest does not depend on the signature being checked.
    record.signature = Signature{};
    auto compact = mirn::json::write_strict(record);
    if (!compact) {
        return std::unexpected(
            CanonicalError{CanonicalError::Kind::serialize, compact.error().message});
    }
    if (sodium_init() < 0) {
        return std::unexpected(
            CanonicalError{CanonicalError::Kind::serialize, "cryptography is unavailable"});
    }
    Digest digest{};
    crypto_generichash_state state;
    // No key and an output length of digest.size(), 32 bytes, give unkeyed BLAKE2b-256.
    crypto_generichash_init(&state, nullptr, 0, digest.size());
    // The tag is hashed before the JSON, which keeps certificate digests and revocation digests in
    // separate domains.
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(tag.data()),
                              tag.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(compact->data()),
                              compact->size());
    crypto_generichash_final(&state, digest.data(), digest.size());
    return digest;
}

}  // namespace

std::string CanonicalError::message() const {
    return (kind == Kind::serialize ? "could not write the signed form: "
                                    : "could not read the signed form: ") +
           text;
}

std::expected<Digest, CanonicalError> device_cert_digest(const DeviceCert& cert) {
    return digest_of(kDeviceCertTag, cert);
}

std::expected<Digest, CanonicalError> revocation_digest(const RevocationEntry& entry) {
    return digest_of(kRevocationTag, entry);
}

bool valid_public_key(const PublicKey& key) {
    if (sodium_init() < 0) return false;
    // A fleet names one identity key many times: the last answer is kept per thread.
    thread_local std::optional<std::pair<PublicKey, bool>> last;
    // The cached answer is reused only when the same key is asked again; a different key replaces
    // it.
    if (!last || last->first != key) {
        last.emplace(key, crypto_core_ed25519_is_valid_point(key.data()) == 1);
    }
    return last->second;
}

bool signature_verifies(const PublicKey& key, const Digest& digest, const Signature& signature) {
    if (sodium_init() < 0) return false;
    // The signed message is the 32-byte digest, not the record's JSON; a result of 0 means the
    // signature verifies.
    return crypto_sign_verify_detached(signature.data(), digest.data(), digest.size(),
                                       key.data()) == 0;
}

}  // namespace mirn::user_identity::canonical
