#include "model_gateway/api_keys.hpp"

#include <fmt/format.h>

#include <utility>

#include "account_store/key_providers.hpp"
#include "account_store/posix_file.hpp"
#include "account_store/secret_vault.hpp"
#include "account_store/vault_file.hpp"
#include "file_lock/file_lock.hpp"
#include "log/warn_changed.hpp"
#include "xdg/xdg_paths.hpp"

namespace mirn::model_gateway {

namespace {

constexpr std::string_view kLockSubject = "the API keys";

// What a person reads when the key file cannot be used; why exactly (the file, the cipher's or
// the key store's words) goes to the log.
constexpr std::string_view kVaultUnreadable =
    "the API key vault cannot be opened: it is damaged or its key is not available";
constexpr std::string_view kNoKeyPlace = "there is no place to keep the API key vault's key";
// "the API key vault cannot be opened: the Secret Service did not answer"
constexpr std::string_view kKeyKeeperSilent = "the API key vault cannot be opened: the {} did not answer";

// Held around open, change and save, so that two programs saving keys at once both keep theirs.
std::expected<mirn::file_lock::FileLock, std::string> lock_keys(const std::filesystem::path& dir) {
    return mirn::file_lock::FileLock::acquire(
        mirn::file_lock::FileLock::beside(dir / kKeyFileName), kLockSubject);
}

mirn::account_store::SecretVault open_keys(const std::filesystem::path& dir) {
    return mirn::account_store::SecretVault::open_file(dir / kKeyFileName,
                                                       mirn::account_store::key_providers_for(dir));
}

// Opens the keys to change them, under their lock: a key still in the local key file moves to
// the Secret Service first when one answers now (a failed move keeps the local key in use).
mirn::account_store::SecretVault open_keys_to_change(const std::filesystem::path& dir) {
    auto vault = open_keys(dir);
    (void)vault.move_key_to_preferred_place();
    return vault;
}

// The vault's entries are keyed by text; a provider id takes the place of an account id.
mirn::account_store::AccountId entry_id(std::string_view provider_id) {
    return mirn::account_store::AccountId(provider_id);
}

std::unexpected<ClientError> failure(std::string message) {
    return std::unexpected(ClientError{std::move(message)});
}

// The failure of a key file that did not open, told plainly and logged in full.
std::unexpected<ClientError> unopened(const mirn::account_store::SecretVault& vault) {
    const std::string where = vault.file_path() ? vault.file_path()->string() : std::string("-");
    mirn::log::warn_when_changed("API key vault could not be opened",
                                 where + ": " + vault.unreadable_reason().value_or(""));
    if (!vault.has_file()) return failure(std::string(kNoKeyPlace));
    // Nothing is damaged while the keeper of the key is only silent: the keys are there.
    if (vault.key_keeper_silent()) {
        return failure(fmt::format(fmt::runtime(kKeyKeeperSilent),
                                   mirn::account_store::key_source_name(vault.key_source())));
    }
    return failure(std::string(kVaultUnreadable));
}

}  // namespace

std::filesystem::path default_key_dir() {
    return mirn::xdg::config_home() / "mirn" / "model-gateway";
}

std::expected<void, ClientError> set_api_key(std::string_view provider_id,
                                             mirn::secret::SecretString key) {
    return set_api_key_in(default_key_dir(), provider_id, std::move(key));
}

std::expected<void, ClientError> remove_api_key(std::string_view provider_id) {
    return remove_api_key_in(default_key_dir(), provider_id);
}

std::expected<bool, ClientError> secret_configured(std::string_view provider_id) {
    return secret_configured_in(default_key_dir(), provider_id);
}

std::expected<void, ClientError> set_api_key_in(const std::filesystem::path& dir,
                                                std::string_view provider_id,
                                                mirn::secret::SecretString key) {
    if (provider_id.empty()) return failure("a provider id is required");
    const auto lock = lock_keys(dir);
    if (!lock) return failure(lock.error());
    auto vault = open_keys_to_change(dir);
    if (!vault.readable()) return unopened(vault);
    vault.put(entry_id(provider_id), std::move(key));
    if (auto saved = vault.try_save(); !saved) return failure(std::move(saved.error()));
    return {};
}

std::expected<void, ClientError> remove_api_key_in(const std::filesystem::path& dir,
                                                   std::string_view provider_id) {
    const auto lock = lock_keys(dir);
    if (!lock) return failure(lock.error());
    auto vault = open_keys_to_change(dir);
    // Without a key file there is nothing to remove.
    if (!vault.has_file()) return {};
    if (!vault.readable()) return unopened(vault);
    // Nothing to write when the key was never there: an absent key file stays absent.
    if (!vault.remove(entry_id(provider_id))) return {};
    if (auto saved = vault.try_save(); !saved) return failure(std::move(saved.error()));
    return {};
}

std::expected<bool, ClientError> secret_configured_in(const std::filesystem::path& dir,
                                                      std::string_view provider_id) {
    const auto vault = open_keys(dir);
    // No key file holds no key, whether or not a key could be kept yet.
    if (!vault.has_file()) return false;
    if (!vault.readable()) return unopened(vault);
    return vault.get(entry_id(provider_id)).has_value();
}

std::expected<std::set<std::string, std::less<>>, ClientError> stored_keys_in(
    const std::filesystem::path& dir, std::span<const std::string> provider_ids) {
    std::set<std::string, std::less<>> stored;
    const auto vault = open_keys(dir);
    if (!vault.has_file()) return stored;
    if (!vault.readable()) return unopened(vault);
    for (const std::string& id : provider_ids) {
        if (vault.get(entry_id(id))) stored.insert(id);
    }
    return stored;
}

bool keys_use_local_key_in(const std::filesystem::path& dir) {
    const auto bytes = mirn::account_store::read_file_if_exists(dir / kKeyFileName,
                                                                mirn::atomic_file::Links::refuse);
    if (!bytes || !*bytes) return false;
    const auto header = mirn::account_store::vault_file::read_header(**bytes);
    return header && header->key_source == mirn::account_store::KeySource::local_key_file;
}

std::expected<bool, ClientError> move_key_to_keyring_in(const std::filesystem::path& dir) {
    // Only keys sealed under the local key have anything to move; the header says so cheaply.
    if (!keys_use_local_key_in(dir)) return false;
    const auto lock = lock_keys(dir);
    if (!lock) return failure(lock.error());
    auto vault = open_keys(dir);
    if (!vault.readable()) return failure(*vault.unreadable_reason());
    auto moved = vault.move_key_to_preferred_place();
    if (!moved) return failure(std::move(moved.error()));
    return *moved;
}

}  // namespace mirn::model_gateway
