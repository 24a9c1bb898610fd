#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "account_store/ids.hpp"
#include "account_store/key_providers.hpp"
#include "account_store/vault_file.hpp"
#include "secret/secret_string.hpp"

namespace mirn::account_store {

// The accounts' credentials, enciphered in one file, "vault.enc". get, put and remove work in
// memory; try_save writes the whole vault atomically with mode 0600.
//
// A new vault's key goes to the most preferred place that keeps it. When the desktop keyring
// answers but refuses the key, the owner-only local key file takes it, the log says why, and
// key_source() says so; move_key_to_preferred_place brings it to the keyring later.
//
// A vault file that exists but cannot be read, recognised or deciphered (it was damaged or
// altered, or its key is gone) opens unreadable: it answers no secrets and refuses every save,
// so the file stays on disk exactly as it was.
class SecretVault {
  public:
    // The vault of the default accounts folder; unreadable with "no config dir" when there is none.
    static SecretVault open();
    // The vault of `accounts_dir`, with the installed key providers (key_providers_for).
    static SecretVault open_in(const std::filesystem::path& accounts_dir);
    // The vault of `accounts_dir` with the given key providers.
    static SecretVault open_with(const std::filesystem::path& accounts_dir, KeyProviders providers);
    // A vault of the same format kept in another file, for secrets that are not the accounts'.
    static SecretVault open_file(const std::filesystem::path& path, KeyProviders providers);

    SecretVault(SecretVault&&) noexcept;
    SecretVault& operator=(SecretVault&&) noexcept;
    ~SecretVault();

    std::optional<mirn::secret::SecretString> get(const AccountId& id) const;
    void put(const AccountId& id, mirn::secret::SecretString secret);
    // Whether a secret was there.
    bool remove(const AccountId& id);
    std::expected<void, std::string> try_save();

    // Moves a key kept in the local key file to a more preferred place that answers now (the
    // Secret Service): stores it there, takes the key stored there back, seals the vault again
    // under it and deletes the local key file. Answers whether the key moved. Call it only while
    // nothing else depends on the vault file's present bytes (under the vault's lock, with no
    // change journaled).
    std::expected<bool, std::string> move_key_to_preferred_place();

    bool readable() const { return !unreadable_reason_.has_value(); }
    // Whether a vault file was there when the vault was opened.
    bool has_file() const { return has_file_; }
    // Why the vault cannot be read, when it cannot.
    const std::optional<std::string>& unreadable_reason() const { return unreadable_reason_; }
    // Where the vault's key is kept (or, for a vault not yet saved, will be kept).
    KeySource key_source() const { return key_source_; }
    // Whether the vault could not be read only because the place that keeps its key did not
    // answer: the file may be whole and hold every secret it held.
    bool key_keeper_silent() const { return key_keeper_silent_; }
    // The vault file, or none without an accounts folder.
    const std::optional<std::filesystem::path>& file_path() const { return file_path_; }

  private:
    SecretVault() = default;
    static SecretVault unreadable(std::optional<std::filesystem::path> path, std::string reason);
    // Stores a fresh key in the first place that keeps it, from the preferred one on.
    std::expected<void, std::string> store_new_key();
    std::expected<void, std::string> write_sealed(KeySource source,
                                                  const mirn::secret::SecretString& key);

    std::optional<std::filesystem::path> file_path_;
    KeyProviders providers_;
    KeyProvider* provider_ = nullptr;
    KeySource key_source_ = KeySource::local_key_file;
    std::optional<mirn::secret::SecretString> key_;
    vault_file::Entries entries_;
    std::optional<std::string> unreadable_reason_;
    bool has_file_ = false;
    bool key_keeper_silent_ = false;
};

}  // namespace mirn::account_store
