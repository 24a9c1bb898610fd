#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "secret/secret_string.hpp"

namespace mirn::account_store {

// Where the 32-byte key that enciphers a vault file is kept. The value is stored in the vault
// file's header, so a vault always goes back to the place its key came from.
enum class KeySource : std::uint8_t {
    secret_service = 1,  // the desktop Secret Service, through libsecret
    local_key_file = 2,  // an owner-only key file under the state folder
};

std::string_view key_source_name(KeySource source);

inline constexpr std::size_t kVaultKeySize = 32;

// One place a vault key can be kept. Keys travel as SecretStrings holding the raw 32 bytes.
class KeyProvider {
  public:
    virtual ~KeyProvider() = default;

    virtual KeySource source() const = 0;
    // Whether this place can be used right now (for the Secret Service: whether one answers).
    virtual bool available() = 0;
    // The stored key, none when no key has been stored yet, or an error text when the place
    // cannot be asked or holds something that is not a key.
    virtual std::expected<std::optional<mirn::secret::SecretString>, std::string> load_key() = 0;
    // Stores `key` unless a key is stored already; answers the key that is stored afterwards, so
    // a key that a vault may still depend on is never replaced.
    virtual std::expected<mirn::secret::SecretString, std::string> store_new_key(
        const mirn::secret::SecretString& key) = 0;
    // Forgets the stored key once the vault no longer depends on it; a place that keeps nothing
    // of its own has nothing to do.
    virtual std::expected<void, std::string> discard_key() { return {}; }
    // Whether the last call went unanswered within its limit (a service that holds its name and
    // never replies): what the place keeps is then neither gone nor damaged, only out of reach.
    virtual bool unanswered() const { return false; }
};

}  // namespace mirn::account_store
