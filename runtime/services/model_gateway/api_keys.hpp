#pragma once

// The model providers' API keys. They live in their own enciphered file,
// "mirn/model-gateway/api-keys.enc" under the XDG configuration folder, in the format of the
// account vault and with a key kept the same way (the Secret Service, else an owner-only key
// file beside it); never in the provider configuration.
//
// A key file that cannot be read or deciphered answers errors and is never overwritten.

#include <expected>
#include <filesystem>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "secret/secret_string.hpp"

namespace mirn::model_gateway {

inline constexpr std::string_view kKeyFileName = "api-keys.enc";

struct ClientError {
    std::string message;
};

// "mirn/model-gateway" under the XDG configuration folder.
std::filesystem::path default_key_dir();

// Stores `key` for the provider, replacing the one it had. The key is taken over.
std::expected<void, ClientError> set_api_key(std::string_view provider_id,
                                             mirn::secret::SecretString key);
// Removes the provider's key; removing a key that is not there succeeds.
std::expected<void, ClientError> remove_api_key(std::string_view provider_id);
// Whether a key is stored for the provider.
std::expected<bool, ClientError> secret_configured(std::string_view provider_id);

// The same, in the key folder `dir`.
std::expected<void, ClientError> set_api_key_in(const std::filesystem::path& dir,
                                                std::string_view provider_id,
                                                mirn::secret::SecretString key);
std::expected<void, ClientError> remove_api_key_in(const std::filesystem::path& dir,
                                                   std::string_view provider_id);
std::expected<bool, ClientError> secret_configured_in(const std::filesystem::path& dir,
                                                      std::string_view provider_id);
// Which of `provider_ids` have a key stored in `dir`, from one opening of the keys: the place
// that keeps their vault key (the Secret Service, which may take seconds to answer) is asked
// once for them all.
std::expected<std::set<std::string, std::less<>>, ClientError> stored_keys_in(
    const std::filesystem::path& dir, std::span<const std::string> provider_ids);

// Whether the stored keys are sealed under the owner-only local key file because no Secret
// Service kept their vault key. Read from the key file's header alone, without asking any key
// store; false while no key file exists or it cannot be read.
bool keys_use_local_key_in(const std::filesystem::path& dir);

// Moves the vault key of the keys in `dir` from the local key file into the Secret Service when
// one keeps keys now, as at every start. Answers whether it moved; a failed move keeps the local
// key in use and says why.
std::expected<bool, ClientError> move_key_to_keyring_in(const std::filesystem::path& dir);

}  // namespace mirn::model_gateway
