/*
 * Derives the folders and file names of the account store and of its local vault keys. The
 * accounts folder and the vault folder are both the given folder itself. A local key's file name
 * is the hex form of a 16-byte libsodium generic hash of the vault folder's identity. Different
 * vault folders thus get different key files, and one folder reached by different paths gets the
 * same one.
 */
#include "account_store/paths.hpp"

#include <sodium.h>

#include <array>

#include "xdg/xdg_paths.hpp"

namespace mirn::account_store {

std::optional<std::filesystem::path> config_root() {
    return mirn::xdg::config_home() / "mirn" / "accounts";
}

std::filesystem::path accounts_dir_in(const std::filesystem::path& accounts_dir) {
    return accounts_dir;
}

std::filesystem::path vault_dir_in(const std::filesystem::path& accounts_dir) {
    return accounts_dir;
}

std::string vault_folder_identity(const std::filesystem::path& vault_dir) {
    std::error_code error;
    // weakly_canonical resolves only the part of the path that exists, so a folder not yet created
    // still has an identity; on error the absolute, lexically normalised path stands in.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(vault_dir, error);
    if (error) resolved = std::filesystem::absolute(vault_dir, error).lexically_normal();
    return resolved.string();
}

std::filesystem::path local_key_dir() { return mirn::xdg::state_home() / "mirn" / "vault-keys"; }

std::filesystem::path local_key_path(const std::filesystem::path& vault_dir) {
    const std::string identity = vault_folder_identity(vault_dir);
    std::array<unsigned char, 16> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(identity.data()), identity.size(),
                       nullptr, 0);
    // Two hex digits per digest byte plus the terminating zero that sodium_bin2hex writes.
    std::array<char, digest.size() * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return local_key_dir() / (std::string(hex.data()) + ".key");
}

std::filesystem::path legacy_local_key_path(const std::filesystem::path& vault_dir) {
    return vault_dir / kVaultKeyFileName;
}

}  // namespace mirn::account_store
