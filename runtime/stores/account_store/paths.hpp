#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirn::account_store {

inline constexpr std::string_view kAccountStoreFileName = "accounts.json";
inline constexpr std::string_view kSyncStatusFileName = "sync-status.json";
inline constexpr std::string_view kVaultFileName = "vault.enc";
inline constexpr std::string_view kVaultKeyFileName = "vault.key";

// The default accounts folder, "mirn/accounts" under the XDG configuration folder, or none when
// no configuration folder is known.
std::optional<std::filesystem::path> config_root();

// The folder that holds the journal, the import marker and the lock file of an accounts folder.
std::filesystem::path accounts_dir_in(const std::filesystem::path& accounts_dir);

// The folder that holds "vault.enc" of an accounts folder.
std::filesystem::path vault_dir_in(const std::filesystem::path& accounts_dir);

// One text per vault folder, however the folder is reached (its canonical path).
std::string vault_folder_identity(const std::filesystem::path& vault_dir);

// The owner-only folder of the local vault keys, "mirn/vault-keys" under the XDG state folder:
// outside the configuration tree, so that a copy of that tree (a backup, a synced folder) never
// carries a key together with its vault.
std::filesystem::path local_key_dir();

// The local key of the vault in `vault_dir`: "<local_key_dir>/<32 hex digits>.key", the digits
// derived from vault_folder_identity.
std::filesystem::path local_key_path(const std::filesystem::path& vault_dir);

// Where earlier versions kept the local key: "vault.key" beside the vault.
std::filesystem::path legacy_local_key_path(const std::filesystem::path& vault_dir);

}  // namespace mirn::account_store
