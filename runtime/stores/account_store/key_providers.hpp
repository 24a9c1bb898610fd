#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "account_store/key_source.hpp"

namespace mirn::account_store {

// The places a vault may keep its key, most preferred first. A new vault takes the first one that
// is available; an existing vault goes back to the one its header names.
using KeyProviders = std::vector<std::unique_ptr<KeyProvider>>;
using KeyProviderFactory = std::function<KeyProviders(const std::filesystem::path& vault_dir)>;

// The Secret Service, else the owner-only local key file under the state folder (local_key_path),
// which takes over a key still kept beside the vault.
KeyProviders default_key_providers(const std::filesystem::path& vault_dir);

// The providers that SecretVault::open and open_in use.
KeyProviders key_providers_for(const std::filesystem::path& vault_dir);

// Replaces the factory behind key_providers_for for as long as it lives, so that tests and
// embedders decide where vault keys go (a test must never reach a real keyring).
class ScopedKeyProviderFactory {
  public:
    explicit ScopedKeyProviderFactory(KeyProviderFactory factory);
    ScopedKeyProviderFactory(const ScopedKeyProviderFactory&) = delete;
    ScopedKeyProviderFactory& operator=(const ScopedKeyProviderFactory&) = delete;
    ~ScopedKeyProviderFactory();

  private:
    KeyProviderFactory previous_;
};

}  // namespace mirn::account_store
