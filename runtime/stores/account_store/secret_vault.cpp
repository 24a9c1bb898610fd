/*
 * Opens, edits and saves the enciphered credential vault, and decides which key provider keeps its
 * key. The open functions all end in open_file, which reads the file, learns the key's place from
 * its header, loads the key from that provider and deciphers the entries; for a missing file it
 * picks the first available provider instead. A failure sets unreadable_reason_, which makes
 * try_save refuse, so the file stays as it was. A new vault gets its key at its first try_save,
 * through store_new_key.
 */
#include "account_store/secret_vault.hpp"

#include <fmt/format.h>
#include <sodium.h>
#include <sys/stat.h>

#include <array>

#include "account_store/file_ops.hpp"
#include "account_store/paths.hpp"
#include "account_store/posix_file.hpp"
#include "log/log.hpp"

namespace mirn::account_store {

namespace {

// The raw key is made in a stack buffer, copied into a SecretString and the buffer is then wiped,
// so the bytes remain only in the returned string.
mirn::secret::SecretString random_key() {
    std::array<unsigned char, kVaultKeySize> raw{};
    crypto_aead_xchacha20poly1305_ietf_keygen(raw.data());
    mirn::secret::SecretString key(
        std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
    sodium_memzero(raw.data(), raw.size());
    return key;
}

// Null when no provider has that source; open_file then reports the key's keeper as unavailable.
KeyProvider* provider_for(const KeyProviders& providers, KeySource source) {
    for (const auto& provider : providers) {
        if (provider->source() == source) return provider.get();
    }
    return nullptr;
}

}  // namespace

SecretVault::SecretVault(SecretVault&&) noexcept = default;
SecretVault& SecretVault::operator=(SecretVault&&) noexcept = default;
SecretVault::~SecretVault() = default;

SecretVault SecretVault::unreadable(std::optional<std::filesystem::path> path, std::string reason) {
    SecretVault vault;
    vault.has_file_ = path.has_value();
    vault.file_path_ = std::move(path);
    vault.unreadable_reason_ = std::move(reason);
    return vault;
}

SecretVault SecretVault::open() {
    const auto root = config_root();
    if (!root) return unreadable(std::nullopt, "no config dir");
    return open_in(*root);
}

SecretVault SecretVault::open_in(const std::filesystem::path& accounts_dir) {
    return open_with(accounts_dir, key_providers_for(vault_dir_in(accounts_dir)));
}

SecretVault SecretVault::open_with(const std::filesystem::path& accounts_dir,
                                   KeyProviders providers) {
    return open_file(vault_dir_in(accounts_dir) / kVaultFileName, std::move(providers));
}

SecretVault SecretVault::open_file(const std::filesystem::path& path, KeyProviders providers) {
    // A link in place of the vault is how its contents would be redirected: refused.
    auto file = read_file_if_exists(path, mirn::atomic_file::Links::refuse);
    if (!file) {
        return unreadable(path,
                          fmt::format("the credential vault could not be read: {}", file.error()));
    }

    SecretVault vault;
    vault.file_path_ = path;
    vault.providers_ = std::move(providers);
    if (!file->has_value()) {
        // A new vault: its key goes to the first place that answers, once it is first saved.
        for (const auto& provider : vault.providers_) {
            if (provider->available()) {
                vault.provider_ = provider.get();
                break;
            }
        }
        if (vault.provider_ == nullptr) {
            auto none =
                unreadable(path, "no place to keep the credential vault's key is available");
            // unreadable() marks a file present whenever a path is given, but none exists here, so
            // has_file() must answer false.
            none.has_file_ = false;
            return none;
        }
        vault.key_source_ = vault.provider_->source();
        return vault;
    }

    vault.has_file_ = true;
    const std::string& bytes = **file;
    const auto header = vault_file::read_header(bytes);
    if (!header) return unreadable(path, header.error());
    vault.key_source_ = header->key_source;
    vault.provider_ = provider_for(vault.providers_, header->key_source);
    if (vault.provider_ == nullptr || !vault.provider_->available()) {
        vault.unreadable_reason_ =
            fmt::format("the credential vault's key is kept by the {}, which is not available",
                        key_source_name(header->key_source));
        // The file itself may be whole; key_keeper_silent() lets callers tell this case from
        // damage.
        vault.key_keeper_silent_ = true;
        return vault;
    }
    auto key = vault.provider_->load_key();
    if (!key) {
        vault.unreadable_reason_ = key.error();
        // A failed load counts as silent only when the provider reports its call went unanswered.
        vault.key_keeper_silent_ = vault.provider_->unanswered();
        return vault;
    }
    // The keeper answered but holds no key for this vault: the key is gone, which is not the
    // silent case.
    if (!key->has_value()) {
        vault.unreadable_reason_ = fmt::format("the credential vault's key is gone from the {}",
                                               key_source_name(header->key_source));
        return vault;
    }
    auto entries = vault_file::open(bytes, **key);
    if (!entries) {
        vault.unreadable_reason_ = entries.error();
        return vault;
    }
    // key_ is set only here, so a readable existing vault always has its key, and try_save reseals
    // under it without storing a new one.
    vault.entries_ = std::move(*entries);
    vault.key_ = std::move(*key);
    return vault;
}

std::optional<mirn::secret::SecretString> SecretVault::get(const AccountId& id) const {
    const auto found = entries_.find(id.as_str());
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

void SecretVault::put(const AccountId& id, mirn::secret::SecretString secret) {
    entries_.insert_or_assign(id.as_str(), std::move(secret));
}

bool SecretVault::remove(const AccountId& id) { return entries_.erase(id.as_str()) > 0; }

std::expected<void, std::string> SecretVault::try_save() {
    if (!file_path_) return std::unexpected(std::string("no config dir"));
    if (unreadable_reason_) {
        return std::unexpected(fmt::format(
            "the credential vault {} cannot be read ({}); it was left as it is and nothing was "
            "saved",
            file_path_->string(), *unreadable_reason_));
    }
    // A new vault stores its key before anything is written; if no provider keeps it, the file is
    // not written.
    if (!key_) {
        if (auto stored = store_new_key(); !stored) return stored;
    }
    return write_sealed(key_source_, *key_);
}

std::expected<void, std::string> SecretVault::store_new_key() {
    const mirn::secret::SecretString fresh = random_key();
    std::optional<std::string> first_refusal;
    bool reached = false;
    // Providers before provider_ are skipped. provider_ itself is tried without a fresh
    // available() call, since open_file already made one; later providers must report available.
    // Example: with providers [Secret Service, local key file] and the Secret Service refusing,
    // the local key file takes the key, provider_ and key_source_ switch to it, and a warning logs
    // the first refusal.
    for (const auto& provider : providers_) {
        reached = reached || provider.get() == provider_;
        if (!reached) continue;
        if (provider.get() != provider_ && !provider->available()) continue;
        auto stored = provider->store_new_key(fresh);
        if (!stored) {
            // A keyring that answers yet cannot keep the key (it has no default collection and
            // cannot make one, or it is locked and its unlock prompt cannot be shown or was
            // dismissed) must not leave the person unable to save: the next place takes it,
            // as when no keyring runs at all.
            if (!first_refusal) first_refusal = std::move(stored.error());
            continue;
        }
        if (provider.get() != provider_) {
            mirn::log::warn(fmt::format("the {} did not keep the credential vault's key, so the "
                                        "{} is used",
                                        key_source_name(provider_->source()),
                                        key_source_name(provider->source())),
                            {{mirn::log::field::kSubject, file_path_->string()},
                             {mirn::log::field::kError, first_refusal.value_or("")}});
            provider_ = provider.get();
            key_source_ = provider->source();
        }
        key_ = std::move(*stored);
        return {};
    }
    // The first refusal explains the failure; the generic text is used only when no provider
    // refused.
    return std::unexpected(first_refusal.value_or(
        std::string("no place to keep the credential vault's key is available")));
}

std::expected<void, std::string> SecretVault::write_sealed(KeySource source,
                                                           const mirn::secret::SecretString& key) {
    // A link in place of the vault would send its contents elsewhere.
    struct stat info {};
    // lstat does not follow links; when it fails, for example because no file exists yet, the
    // write goes ahead.
    if (::lstat(file_path_->c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        return std::unexpected(fmt::format(
            "the credential vault {} is a symbolic link, which is refused; nothing was saved",
            file_path_->string()));
    }
    auto sealed = vault_file::seal(entries_, source, key);
    if (!sealed) return std::unexpected(sealed.error());
    auto written = file_ops().write(*file_path_, *sealed, 0600);
    if (!written) return std::unexpected(written.error());
    return {};
}

std::expected<bool, std::string> SecretVault::move_key_to_preferred_place() {
    // Only a readable vault read from a file, holding its key, with that key in the local key
    // file, can move; otherwise the answer is false and nothing changes.
    if (!has_file_ || !readable() || !key_ || key_source_ != KeySource::local_key_file) {
        return false;
    }
    KeyProvider* preferred = nullptr;
    // Only providers listed before provider_ count, and the first available one is taken.
    for (const auto& provider : providers_) {
        if (provider.get() == provider_) break;
        if (provider->available()) {
            preferred = provider.get();
            break;
        }
    }
    if (preferred == nullptr) return false;
    auto stored = preferred->store_new_key(*key_);
    if (!stored) return std::unexpected(stored.error());
    // When the place answers with a different key it already held, the move stops before anything
    // is written, leaving the vault on its local key.
    if (stored->view() != key_->view()) {
        return std::unexpected(fmt::format(
            "the {} already holds another key for the credential vault {}; the local key stays "
            "in use",
            key_source_name(preferred->source()), file_path_->string()));
    }
    // The file is resealed before provider_ switches and before the local key is discarded, so a
    // failed write leaves the vault on its local key.
    if (auto written = write_sealed(preferred->source(), *stored); !written) {
        return std::unexpected(written.error());
    }
    KeyProvider* local = provider_;
    provider_ = preferred;
    key_source_ = preferred->source();
    // Past this point the vault already uses the preferred place, even when discarding the local
    // key fails.
    if (auto discarded = local->discard_key(); !discarded) {
        return std::unexpected(discarded.error());
    }
    return true;
}

}  // namespace mirn::account_store
