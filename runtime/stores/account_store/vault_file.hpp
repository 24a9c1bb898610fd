#pragma once

// The byte layout of "vault.enc":
//
//   magic "MIRNVLT\n" (8) | version (1) | key source (1) | nonce (24) | ciphertext + tag (16)
//
// The ciphertext is XChaCha20-Poly1305 (IETF) of the entry list, with the first ten bytes (magic,
// version, key source) as associated data, so neither can be altered without the tag failing.
// The entry list is a little-endian u32 count, then per entry a u32 length and the account id,
// a u32 length and the secret.

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "account_store/key_source.hpp"
#include "secret/secret_string.hpp"

namespace mirn::account_store::vault_file {

inline constexpr std::string_view kMagic = "MIRNVLT\n";
inline constexpr std::uint8_t kCurrentVersion = 1;
inline constexpr std::size_t kHeaderSize = 10;
inline constexpr std::size_t kNonceSize = 24;
inline constexpr std::size_t kTagSize = 16;

using Entries = std::map<std::string, mirn::secret::SecretString, std::less<>>;

struct Header {
    std::uint8_t version = kCurrentVersion;
    KeySource key_source = KeySource::local_key_file;
};

// Checks the magic, version and key source without deciphering anything.
std::expected<Header, std::string> read_header(std::string_view file);

// A complete file for `entries` under `key`, with a fresh random nonce.
std::expected<std::string, std::string> seal(const Entries& entries, KeySource source,
                                             const mirn::secret::SecretString& key);

// The entries of a complete file; fails when the file is damaged, was altered, or `key` is not
// the key it was sealed with.
std::expected<Entries, std::string> open(std::string_view file,
                                         const mirn::secret::SecretString& key);

}  // namespace mirn::account_store::vault_file
