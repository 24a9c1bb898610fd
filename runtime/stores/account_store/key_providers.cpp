/*
 * Chooses the key providers for a vault folder: the factory installed by ScopedKeyProviderFactory
 * when there is one, else the Secret Service followed by the local key file. The installed factory
 * is one process-wide value guarded by one mutex. key_providers_for copies it under the lock and
 * calls the copy after the lock is released. Each scope restores what it replaced, so nested
 * scopes must end in reverse order of creation.
 */
#include "account_store/key_providers.hpp"

#include <mutex>
#include <utility>

#include "account_store/local_key_file.hpp"
#include "account_store/paths.hpp"
#include "account_store/secret_service_key.hpp"

namespace mirn::account_store {

namespace {

std::mutex& factory_mutex() {
    // A function-local static exists before its first use, whatever order statics in other files
    // are initialised in.
    static std::mutex mutex;
    return mutex;
}

KeyProviderFactory& installed_factory() {
    static KeyProviderFactory factory;
    return factory;
}

}  // namespace

KeyProviders default_key_providers(const std::filesystem::path& vault_dir) {
    KeyProviders providers;
    providers.push_back(std::make_unique<SecretServiceKey>(vault_dir));
    providers.push_back(std::make_unique<LocalKeyFile>(local_key_path(vault_dir),
                                                       legacy_local_key_path(vault_dir)));
    return providers;
}

KeyProviders key_providers_for(const std::filesystem::path& vault_dir) {
    KeyProviderFactory factory;
    {
        const std::lock_guard lock(factory_mutex());
        factory = installed_factory();
    }
    // An empty factory, as before any scope or after the outermost one ends, falls back to the
    // defaults.
    return factory ? factory(vault_dir) : default_key_providers(vault_dir);
}

ScopedKeyProviderFactory::ScopedKeyProviderFactory(KeyProviderFactory factory) {
    const std::lock_guard lock(factory_mutex());
    previous_ = std::exchange(installed_factory(), std::move(factory));
}

ScopedKeyProviderFactory::~ScopedKeyProviderFactory() {
    const std::lock_guard lock(factory_mutex());
    installed_factory() = std::move(previous_);
}

}  // namespace mirn::account_store
