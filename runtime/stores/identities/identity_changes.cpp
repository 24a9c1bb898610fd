#include <fcntl.h>
#include <fmt/format.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "account_store/key_providers.hpp"
#include "atomic_file/atomic_file.hpp"
#include "atomic_file/safe_read.hpp"
#include "identities/identities.hpp"
#include "identities/identity_index.hpp"
#include "log/log.hpp"
#include "secret/secret_string.hpp"
#include "settings_store/settings_document.hpp"

namespace mirn::identities::unix {
namespace {

using mirn::secret::SecretString;
using Entries = std::vector<IdentityEntry>;

constexpr std::size_t kSealingKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kSigningKeySize = 32;

std::string unknown(std::string_view id) {
    return fmt::format("identity \"{}\" does not exist", id);
}

// Reads the index, lets `change` alter the entries, and writes them back, all under the index's
// lock. `change` answers whether anything changed; an unchanged index is not rewritten.
template <class Change>
std::expected<void, std::string> change_index(const std::filesystem::path& dir, Change&& change) {
    auto lock = mirn::settings_store::lock_document(index_path(dir));
    if (!lock) return std::unexpected(std::move(lock).error());
    auto entries = detail::read_index(dir);
    if (!entries) return std::unexpected(std::move(entries).error());
    std::expected<bool, std::string> changed = change(*entries);
    if (!changed) return std::unexpected(std::move(changed).error());
    if (!*changed) return {};
    return detail::write_index(dir, *entries);
}

IdentityEntry* find(Entries& entries, std::string_view id) {
    const auto found = std::ranges::find(entries, id, &IdentityEntry::id);
    return found == entries.end() ? nullptr : &*found;
}

std::expected<SecretString, std::string> read_signing_key(const std::filesystem::path& path) {
    SecretString key;
    const mirn::atomic_file::ReadOptions options{
        .size_limit = mirn::atomic_file::kKeyFileSizeLimit,
        .links = mirn::atomic_file::Links::refuse};
    auto found = mirn::atomic_file::read_regular_file(
        path, options, [&](std::string_view piece) { key.append(piece); });
    if (!found) {
        return std::unexpected(fmt::format("the signing key {} cannot be read: {}", path.string(),
                                           found.error().reason));
    }
    if (!*found)
        return std::unexpected(fmt::format("the signing key {} is missing", path.string()));
    if (key.size() != kSigningKeySize) {
        return std::unexpected(
            fmt::format("the signing key {} does not hold a key", path.string()));
    }
    return key;
}

// The key sealed under `sealing`: the nonce, then the ciphertext with its tag.
std::expected<SecretString, std::string> seal(const SecretString& key, const SecretString& sealing,
                                              std::string_view id) {
    if (sodium_init() < 0) return std::unexpected(std::string("the cipher library cannot start"));
    if (sealing.size() != kSealingKeySize) {
        return std::unexpected(std::string("the Secret Service holds a damaged sealing key"));
    }
    std::string sealed(kNonceSize + key.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, kNonceSize);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        out + kNonceSize, &written, reinterpret_cast<const unsigned char*>(key.data()), key.size(),
        reinterpret_cast<const unsigned char*>(id.data()), id.size(), nullptr, out,
        reinterpret_cast<const unsigned char*>(sealing.data()));
    sealed.resize(kNonceSize + written);
    return SecretString(sealed);
}

SecretString random_key() {
    std::string bytes(kSealingKeySize, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    SecretString key(bytes);
    sodium_memzero(bytes.data(), bytes.size());
    return key;
}

std::expected<void, std::string> write_key_file(const std::filesystem::path& path,
                                                const SecretString& bytes) {
    auto written = mirn::atomic_file::write_creating_parent(path, bytes.view(), 0600, 0700);
    if (!written) return written;
    // The folder may predate custody with a looser mode.
    if (::chmod(path.parent_path().c_str(), 0700) != 0) {
        return std::unexpected(
            fmt::format("could not restrict the folder {}: {}", path.parent_path().string(),
                        std::error_code(errno, std::generic_category()).message()));
    }
    return {};
}

// Unlinks the identity's key file. A folder that is a link, or no folder, holds no key of the
// identity's: nothing is followed out of the identity folder, and the folder's own removal takes
// it away as it is. No key there is no failure.
std::expected<void, std::string> remove_signing_key(const std::filesystem::path& dir,
                                                    std::string_view id) {
    const std::filesystem::path folder_path = dir / std::string(id);
    const int folder = ::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return {};
        return std::unexpected(std::error_code(errno, std::generic_category()).message());
    }
    const std::string name(kSigningKeyFileName);
    const int unlinked = ::unlinkat(folder, name.c_str(), 0);
    const int unlink_error = errno;
    ::close(folder);
    if (unlinked != 0 && unlink_error != ENOENT) {
        return std::unexpected(std::error_code(unlink_error, std::generic_category()).message());
    }
    return {};
}

}  // namespace

std::expected<std::vector<IdentityEntry>, std::string> list_identities(
    const std::filesystem::path& dir) {
    return detail::read_index(dir);
}

std::expected<void, std::string> set_active_identity(const std::filesystem::path& dir,
                                                     std::string_view id) {
    return change_index(dir, [&](Entries& entries) -> std::expected<bool, std::string> {
        if (find(entries, id) == nullptr) return std::unexpected(unknown(id));
        bool changed = false;
        for (IdentityEntry& entry : entries) {
            const bool active = entry.id == id;
            changed = changed || entry.active != active;
            entry.active = active;
        }
        return changed;
    });
}

std::expected<void, std::string> remove_identity(const std::filesystem::path& dir,
                                                 std::string_view id) {
    if (!plain_identity_id(id)) {
        return std::unexpected(fmt::format("\"{}\" is not an identity id", id));
    }
    auto lock = mirn::settings_store::lock_document(index_path(dir));
    if (!lock) return std::unexpected(std::move(lock).error());
    auto entries = detail::read_index(dir);
    if (!entries) return std::unexpected(std::move(entries).error());
    const IdentityEntry* entry = find(*entries, id);
    if (entry == nullptr) return std::unexpected(unknown(id));
    if (entry->active) return std::unexpected(std::string("the active identity cannot be removed"));
    Entries kept = *entries;
    std::erase_if(kept, [&](const IdentityEntry& e) { return e.id == id; });

    // The entry goes first: a folder left behind lists nothing, an entry without its key would.
    if (auto written = detail::write_index(dir, kept); !written) return written;
    // The key is the point of no return: while it stays, the entry is put back and the removal
    // refused, so that a refusal leaves the identity whole.
    if (auto unkeyed = remove_signing_key(dir, id); !unkeyed) {
        if (auto restored = detail::write_index(dir, *entries); !restored) {
            // Where the key stays is for the log: the answer is read on the page.
            mirn::log::warn("a removed identity's signing key stays",
                            {{mirn::log::field::kOp, "remove_identity"},
                             {mirn::log::field::kSubject, signing_key_path(dir, id).string()},
                             {mirn::log::field::kError, unkeyed.error()}});
            return std::unexpected(fmt::format(
                "\"{}\" is no longer listed, but its signing key stays ({}), and its entry could "
                "not be put back: {}",
                id, unkeyed.error(), restored.error()));
        }
        return std::unexpected(
            fmt::format("the signing key of \"{}\" could not be removed: {}", id, unkeyed.error()));
    }
    // Without its entry and its key the identity is gone; what else its folder held is no part
    // of it, and is only worth a warning when it stays.
    std::error_code error;
    std::filesystem::remove_all(dir / std::string(id), error);
    if (error) {
        mirn::log::warn("a removed identity's folder stays",
                        {{mirn::log::field::kOp, "remove_identity"},
                         {mirn::log::field::kSubject, (dir / std::string(id)).string()},
                         {mirn::log::field::kError, error.message()}});
    }
    return {};
}

std::expected<void, std::string> secure_identity(const std::filesystem::path& dir,
                                                 std::string_view id) {
    if (!plain_identity_id(id)) {
        return std::unexpected(fmt::format("\"{}\" is not an identity id", id));
    }
    const std::filesystem::path key_path = signing_key_path(dir, id);
    // The key as it was, once its file has been replaced: an index that then fails to record the
    // new custody gets the old file back, so the two never disagree.
    std::optional<SecretString> replaced;
    auto secured = change_index(dir, [&](Entries& entries) -> std::expected<bool, std::string> {
        IdentityEntry* entry = find(entries, id);
        if (entry == nullptr) return std::unexpected(unknown(id));
        const auto protection = static_cast<Protection>(entry->protection);
        if (protection == Protection::provider_unavailable) {
            return std::unexpected(
                std::string("the provider that protects this identity is not available"));
        }
        if (protection != Protection::migration_required) return false;

        auto key = read_signing_key(key_path);
        if (!key) return std::unexpected(std::move(key).error());
        mirn::account_store::KeyProvider* keeper = nullptr;
        mirn::account_store::KeyProviders places =
            mirn::account_store::key_providers_for(key_path.parent_path());
        for (auto& place : places) {
            if (place->source() == mirn::account_store::KeySource::secret_service &&
                place->available()) {
                keeper = place.get();
                break;
            }
        }
        Protection custody = Protection::private_file;
        SecretString stored = *key;
        if (keeper != nullptr) {
            auto sealing = keeper->store_new_key(random_key());
            if (!sealing) return std::unexpected(std::move(sealing).error());
            auto sealed = seal(*key, *sealing, id);
            if (!sealed) return std::unexpected(std::move(sealed).error());
            stored = std::move(*sealed);
            custody = Protection::secret_service;
        }
        if (auto written = write_key_file(key_path, stored); !written) {
            return std::unexpected(std::move(written).error());
        }
        replaced = std::move(*key);
        entry->protection = static_cast<std::uint8_t>(custody);
        return true;
    });
    if (!secured && replaced) (void)write_key_file(key_path, *replaced);
    return secured;
}

}  // namespace mirn::identities::unix
