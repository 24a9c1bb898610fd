/*
 * Holds and loads the device's Ed25519 key pair. DeviceSigningKey keeps the 64 bytes, zeroes them
 * on destruction, leaves a moved-from key zeroed, and reads its public half from bytes 32 to 63.
 * read_device_key reads at most 65 bytes of a regular file, requires exactly 64, rebuilds the key
 * pair from the seed to confirm the stored public half, and wipes the buffers that held secret
 * bytes on each path.
 */
#include "user_identity/persist.hpp"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "atomic_file/safe_read.hpp"

namespace mirn::user_identity::persist {

DeviceSigningKey::DeviceSigningKey(const std::array<std::uint8_t, 64>& secret) : secret_(secret) {}

DeviceSigningKey::DeviceSigningKey(DeviceSigningKey&& other) noexcept : secret_(other.secret_) {
    // The moved-from key is zeroed so that only one object holds the secret.
    sodium_memzero(other.secret_.data(), other.secret_.size());
}

DeviceSigningKey::~DeviceSigningKey() { sodium_memzero(secret_.data(), secret_.size()); }

PublicKey DeviceSigningKey::public_key() const {
    PublicKey key{};
    // Bytes 32 to 63 of a libsodium secret key are the public key, so nothing needs deriving.
    std::copy(secret_.begin() + 32, secret_.end(), key.begin());
    return key;
}

std::expected<DeviceSigningKey, PersistError> read_device_key(const std::filesystem::path& path) {
    const std::string shown = path.string();
    // Never waits on a FIFO at the key's place nor takes a device for a key file.
    std::array<std::uint8_t, 65> buffer{};  // one byte more shows a file that is too long
    std::size_t filled = 0;
    auto read = mirn::atomic_file::read_regular_file(
        path, {.size_limit = mirn::atomic_file::kKeyFileSizeLimit}, [&](std::string_view part) {
            // Bytes past the buffer are dropped: a file of 65 or more bytes stops filled at 65,
            // which then fails the 64-byte check.
            const std::size_t taken = std::min(part.size(), buffer.size() - filled);
            std::copy_n(part.begin(), taken, buffer.begin() + static_cast<std::ptrdiff_t>(filled));
            filled += taken;
        });
    if (!read || !*read) {
        sodium_memzero(buffer.data(), buffer.size());
        // A read that succeeds but yields a false result is reported with the text for ENOENT.
        const std::string reason = !read ? read.error().reason : std::strerror(ENOENT);
        return std::unexpected(PersistError{"could not read device key " + shown + ": " + reason});
    }
    if (filled != 64 || sodium_init() < 0) {
        sodium_memzero(buffer.data(), buffer.size());
        if (filled != 64) {
            return std::unexpected(
                PersistError{"device key " + shown + " is not a 64-byte key pair"});
        }
        return std::unexpected(PersistError{"cryptography is unavailable"});
    }
    // The seed must give the public half the file holds.
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> derived{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> expanded{};
    // crypto_sign_seed_keypair uses only the first 32 bytes, the seed.
    crypto_sign_seed_keypair(derived.data(), expanded.data(), buffer.data());
    sodium_memzero(expanded.data(), expanded.size());
    // Constant-time comparison of the derived public key with the file's second half.
    const bool matches = sodium_memcmp(derived.data(), buffer.data() + 32, derived.size()) == 0;
    std::array<std::uint8_t, 64> secret{};
    std::copy_n(buffer.begin(), secret.size(), secret.begin());
    sodium_memzero(buffer.data(), buffer.size());
    // The key is built before the match check so the local copy is wiped on both paths; a
    // mismatching key is dropped and its destructor wipes it.
    DeviceSigningKey key(secret);
    sodium_memzero(secret.data(), secret.size());
    if (!matches) {
        return std::unexpected(
            PersistError{"device key " + shown + " does not hold a matching key pair"});
    }
    return key;
}

}  // namespace mirn::user_identity::persist
