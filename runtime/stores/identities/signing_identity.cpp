/*
 * Loads an Ed25519 signing key from a file into a SigningIdentity that wipes its secret when moved
 * from or destroyed, and finds the index's active identity. load_from_path accepts a 32-byte seed
 * or a 64-byte seed followed by its public key, and always rebuilds the key pair from the seed.
 * resolve_active_identity and load both take the first entry marked active, one giving its key
 * path, the other its label and public key.
 */
#include "identities/signing_identity.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ranges>
#include <utility>

#include "identities/identities.hpp"

namespace mirn::identities {
namespace {

std::string file_error(const std::filesystem::path& path, std::string_view what) {
    return "signing key " + path.string() + ": " + std::string(what);
}

// Wipes the buffer it guards on every path out.
struct Wiped {
    // A reference: Wiped zeroes the caller's array, so it must not outlive that array.
    std::array<unsigned char, kSecretKeySize + 1>& bytes;
    ~Wiped() { sodium_memzero(bytes.data(), bytes.size()); }
};

}  // namespace

// The secret is copied and then the source's is zeroed, so only one live copy of the secret
// remains after a move.
SigningIdentity::SigningIdentity(SigningIdentity&& other) noexcept
    : secret_(other.secret_), public_key_(other.public_key_) {
    sodium_memzero(other.secret_.data(), other.secret_.size());
}

SigningIdentity& SigningIdentity::operator=(SigningIdentity&& other) noexcept {
    if (this != &other) {
        secret_ = other.secret_;
        public_key_ = other.public_key_;
        sodium_memzero(other.secret_.data(), other.secret_.size());
    }
    return *this;
}

SigningIdentity::~SigningIdentity() { sodium_memzero(secret_.data(), secret_.size()); }

Signature SigningIdentity::sign(std::span<const std::uint8_t, 32> digest) const {
    Signature signature{};
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), secret_.data());
    return signature;
}

std::expected<SigningIdentity, std::string> load_from_path(const std::filesystem::path& path) {
    if (sodium_init() < 0) return std::unexpected(file_error(path, "libsodium is not usable"));
    // O_NOFOLLOW refuses a symlink as the final component; O_NONBLOCK keeps open from waiting on a
    // FIFO, which fstat then rejects as not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::unexpected(file_error(path, std::strerror(errno)));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::unexpected(file_error(path, "not a regular file"));
    }
    // One byte more than the largest form, so that a longer file is seen as such.
    std::array<unsigned char, kSecretKeySize + 1> bytes{};
    const Wiped wiped{bytes};
    std::size_t size = 0;
    while (size < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const std::string reason = std::strerror(errno);
            ::close(fd);
            return std::unexpected(file_error(path, reason));
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    // Example: a 33-byte file is read whole and reported as 33 bytes, while a 100-byte file stops
    // at 65 and is reported as more than 64.
    if (size != kSeedSize && size != kSecretKeySize) {
        const std::string got = size > kSecretKeySize ? "more than 64" : std::to_string(size);
        return std::unexpected(file_error(
            path, "expected a 32-byte seed or a 64-byte secret key, got " + got + " bytes"));
    }
    SigningIdentity identity;
    // Both forms use only the first 32 bytes as the seed; for the 64-byte form the second half
    // must then equal the derived public key.
    crypto_sign_seed_keypair(identity.public_key_.data(), identity.secret_.data(), bytes.data());
    if (size == kSecretKeySize &&
        sodium_memcmp(identity.public_key_.data(), bytes.data() + kSeedSize, kSeedSize) != 0) {
        return std::unexpected(file_error(path, "the public key does not belong to the seed"));
    }
    return identity;
}

namespace unix {
namespace {

std::expected<std::optional<IdentityEntry>, std::string> first_active(
    const std::filesystem::path& dir) {
    auto listed = list_identities(dir);
    if (!listed) return std::unexpected(std::move(listed).error());
    // Index order decides, so when two entries are marked active the earlier one wins.
    const auto active = std::ranges::find_if(*listed, &IdentityEntry::active);
    if (active == listed->end()) return std::optional<IdentityEntry>();
    return std::optional<IdentityEntry>(std::move(*active));
}

}  // namespace

std::expected<std::optional<std::filesystem::path>, std::string> resolve_active_identity(
    const std::filesystem::path& dir) {
    auto active = first_active(dir);
    if (!active) return std::unexpected(std::move(active).error());
    if (!*active) return std::optional<std::filesystem::path>();
    // The id comes from the index file, so it is checked before being joined into a path, where
    // "..", "/" or a NUL could lead outside the folder.
    if (!plain_identity_id((*active)->id)) {
        return std::unexpected("identity \"" + (*active)->id + "\" does not name a key folder");
    }
    return std::optional<std::filesystem::path>(signing_key_path(dir, (*active)->id));
}

std::expected<std::optional<ActiveIdentity>, std::string> load(const std::filesystem::path& dir) {
    auto active = first_active(dir);
    if (!active) return std::unexpected(std::move(active).error());
    if (!*active) return std::optional<ActiveIdentity>();
    ActiveIdentity identity;
    identity.name = (*active)->label;
    // The index's reader holds every public key to 32 bytes.
    std::ranges::copy((*active)->public_key | std::views::take(kPublicKeySize),
                      identity.identifier.begin());
    return std::optional<ActiveIdentity>(std::move(identity));
}

}  // namespace unix
}  // namespace mirn::identities
