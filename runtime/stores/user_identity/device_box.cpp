/*
 * Seals and opens short secrets between two devices with libsodium's crypto_box. BoxKeys converts
 * the local Ed25519 secret key and the peer's Ed25519 public key to X25519 form and wipes the
 * private half on destruction. seal and open each fill one BoxKeys and then encrypt or decrypt
 * with it, and each failure becomes one of two fixed messages.
 */
#include "user_identity/device_box.hpp"

#include <sodium.h>

namespace mirn::user_identity::device_box {
namespace {

constexpr std::string_view kUnusableKey = "the device key is not a usable Ed25519 key";
constexpr std::string_view kDoesNotOpen =
    "the sealed secret does not open with this device's key";

// Box::nonce is sized by kNonceSize, so this ties the stored nonce length to what crypto_box
// reads.
static_assert(kNonceSize == crypto_box_NONCEBYTES);

// The X25519 halves of the two devices' Ed25519 keys, wiped when they go.
struct BoxKeys {
    std::array<std::uint8_t, crypto_box_SECRETKEYBYTES> own{};
    std::array<std::uint8_t, crypto_box_PUBLICKEYBYTES> other{};
    // Only own is wiped; other comes from a public key.
    ~BoxKeys() { sodium_memzero(own.data(), own.size()); }

    bool take(const persist::DeviceSigningKey& own_key, const PublicKey& other_key) {
        if (sodium_init() < 0) return false;
        // The peer key is converted first, so a bad public key fails before the secret is lent.
        if (crypto_sign_ed25519_pk_to_curve25519(other.data(), other_key.data()) != 0) return false;
        // The secret stays inside DeviceSigningKey; only its converted X25519 form is written into
        // own.
        return own_key.with_secret([&](const std::array<std::uint8_t, 64>& secret) {
            return crypto_sign_ed25519_sk_to_curve25519(own.data(), secret.data()) == 0;
        });
    }
};

}  // namespace

std::expected<Box, std::string> seal(const persist::DeviceSigningKey& sender,
                                     const PublicKey& recipient, std::string_view secret) {
    BoxKeys keys;
    if (!keys.take(sender, recipient)) return std::unexpected(std::string(kUnusableKey));
    Box box;
    randombytes_buf(box.nonce.data(), box.nonce.size());
    // The sealed form is the secret's length plus the 16-byte authenticator, so a 10-byte secret
    // gives 26 bytes.
    box.sealed.resize(secret.size() + crypto_box_MACBYTES);
    if (crypto_box_easy(box.sealed.data(), reinterpret_cast<const unsigned char*>(secret.data()),
                        secret.size(), box.nonce.data(), keys.other.data(),
                        keys.own.data()) != 0) {
        return std::unexpected(std::string(kUnusableKey));
    }
    return box;
}

std::expected<secret::SecretString, std::string> open(const persist::DeviceSigningKey& recipient,
                                                      const PublicKey& sender, const Box& box) {
    BoxKeys keys;
    if (!keys.take(recipient, sender)) return std::unexpected(std::string(kUnusableKey));
    // Anything shorter than the authenticator cannot be a box, and the subtraction below would
    // wrap around.
    if (box.sealed.size() < crypto_box_MACBYTES) return std::unexpected(std::string(kDoesNotOpen));
    std::vector<std::uint8_t> plain(box.sealed.size() - crypto_box_MACBYTES);
    const bool opened = crypto_box_open_easy(plain.data(), box.sealed.data(), box.sealed.size(),
                                             box.nonce.data(), keys.other.data(),
                                             keys.own.data()) == 0;
    secret::SecretString passed;
    if (opened) passed.assign({reinterpret_cast<const char*>(plain.data()), plain.size()});
    // The plaintext buffer is wiped whether or not the box opened, before either return.
    sodium_memzero(plain.data(), plain.size());
    if (!opened) return std::unexpected(std::string(kDoesNotOpen));
    return passed;
}

}  // namespace mirn::user_identity::device_box
