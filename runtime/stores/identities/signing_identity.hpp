#pragma once

// The signing side of the identity folder: the active identity's key file, the key loaded for
// signing, and the active identity as About shows it.
//
// A key file holds the Ed25519 key either as its 32-byte seed (the form the identity folder
// writes for an owner-only key) or as the 64-byte secret key (seed, then public key), the form
// "device-private/keypair.bin" has too. A sealed key (protection 0) or one a provider keeps is
// not a plain key file and does not load from its path.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace mirn::identities {

inline constexpr std::size_t kSeedSize = 32;
inline constexpr std::size_t kSecretKeySize = 64;
inline constexpr std::size_t kSignatureSize = 64;

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, kSignatureSize>;

// An Ed25519 key in memory for signing. The secret is wiped when the identity goes; it is never
// copied.
class SigningIdentity {
  public:
    SigningIdentity(SigningIdentity&& other) noexcept;
    SigningIdentity& operator=(SigningIdentity&& other) noexcept;
    SigningIdentity(const SigningIdentity&) = delete;
    SigningIdentity& operator=(const SigningIdentity&) = delete;
    ~SigningIdentity();

    const PublicKey& public_key() const { return public_key_; }
    // The detached Ed25519 signature over a 32-byte digest.
    Signature sign(std::span<const std::uint8_t, 32> digest) const;

  private:
    friend std::expected<SigningIdentity, std::string> load_from_path(
        const std::filesystem::path& path);
    SigningIdentity() = default;

    std::array<unsigned char, kSecretKeySize> secret_{};
    PublicKey public_key_{};
};

// Loads the key file at `path`. A missing or unreadable file, a size other than 32 or 64 bytes,
// and a 64-byte key whose public half does not belong to its seed are errors naming the file.
std::expected<SigningIdentity, std::string> load_from_path(const std::filesystem::path& path);

namespace unix {

// The signing key path of the first active identity in `dir`'s index; none when no identity is
// active. An index that cannot be read is an error.
std::expected<std::optional<std::filesystem::path>, std::string> resolve_active_identity(
    const std::filesystem::path& dir);

// The active identity as About names it: its label and its public key.
struct ActiveIdentity {
    std::string name;
    PublicKey identifier{};
};

// The first active identity of `dir`; none when no identity is active.
std::expected<std::optional<ActiveIdentity>, std::string> load(const std::filesystem::path& dir);

}  // namespace unix
}  // namespace mirn::identities
