/*
 * Makes and checks the stored form of a secret. A fresh random 16-byte salt keys libsodium's
 * generic hash over the secret, and the result is stored as the salt's hex, then ':', then the
 * 32-byte digest's hex. secret_matches splits that text, decodes both halves and hashes the
 * offered secret with the stored salt.
 */
#include "sim_device/secret_digest.hpp"

#include <sodium.h>

#include <array>
#include <optional>
#include <vector>

namespace mirn::sim_device {
namespace {

constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kDigestSize = 32;

std::string to_hex(const unsigned char* bytes, std::size_t size) {
    // bin2hex writes a terminating NUL, hence the extra byte that is popped after; a 16-byte salt
    // gives 32 hex characters.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

std::optional<std::vector<unsigned char>> from_hex(std::string_view hex, std::size_t size) {
    std::vector<unsigned char> bytes(size);
    std::size_t length = 0;
    // The exact length and a full decode are both required, so a half with a stray character or
    // the wrong size fails the match.
    if (hex.size() != size * 2 ||
        sodium_hex2bin(bytes.data(), bytes.size(), hex.data(), hex.size(), nullptr, &length,
                       nullptr) != 0 ||
        length != size) {
        return std::nullopt;
    }
    return bytes;
}

std::array<unsigned char, kDigestSize> hash(const unsigned char* salt,
                                            const mirn::secret::SecretString& secret) {
    std::array<unsigned char, kDigestSize> out{};
    crypto_generichash(out.data(), out.size(),
                       reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), salt,
                       kSaltSize);
    return out;
}

}  // namespace

std::string secret_digest(const mirn::secret::SecretString& secret) {
    if (sodium_init() < 0) return {};
    std::array<unsigned char, kSaltSize> salt{};
    randombytes_buf(salt.data(), salt.size());
    const auto digest = hash(salt.data(), secret);
    return to_hex(salt.data(), salt.size()) + ":" + to_hex(digest.data(), digest.size());
}

bool secret_matches(std::string_view stored, const mirn::secret::SecretString& secret) {
    if (sodium_init() < 0) return false;
    const auto colon = stored.find(':');
    if (colon == std::string_view::npos) return false;
    const auto salt = from_hex(stored.substr(0, colon), kSaltSize);
    const auto expected = from_hex(stored.substr(colon + 1), kDigestSize);
    if (!salt || !expected) return false;
    const auto actual = hash(salt->data(), secret);
    // sodium_memcmp takes the same time wherever the digests first differ.
    return sodium_memcmp(actual.data(), expected->data(), kDigestSize) == 0;
}

}  // namespace mirn::sim_device
