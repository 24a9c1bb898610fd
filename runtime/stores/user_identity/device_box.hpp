#pragma once

// A short secret sent from one certified device to another: enciphered and authenticated with
// the two devices' own Ed25519 key pairs, taken to their X25519 form (libsodium's crypto_box:
// X25519, XSalsa20-Poly1305). Only the receiving device's key opens a box, and only when it names
// the device that sent it.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "secret/secret_string.hpp"
#include "user_identity/persist.hpp"
#include "user_identity/records.hpp"

namespace mirn::user_identity::device_box {

inline constexpr std::size_t kNonceSize = 24;

struct Box {
    std::array<std::uint8_t, kNonceSize> nonce{};
    // The secret enciphered, then its 16-byte authenticator.
    std::vector<std::uint8_t> sealed;
    bool operator==(const Box&) const = default;
};

// `secret` from `sender` (this device) for the device whose public key is `recipient`, under a
// fresh random nonce. Fails when `recipient` is no usable Ed25519 key.
std::expected<Box, std::string> seal(const persist::DeviceSigningKey& sender,
                                     const PublicKey& recipient, std::string_view secret);

// What `sender` sealed for `recipient` (this device). Fails when the box was sealed for another
// key, by another sender, or was changed.
std::expected<secret::SecretString, std::string> open(const persist::DeviceSigningKey& recipient,
                                                      const PublicKey& sender, const Box& box);

}  // namespace mirn::user_identity::device_box
