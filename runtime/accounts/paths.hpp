#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace accounts {

inline constexpr std::string_view account_store_file_name = "accounts.json";
inline constexpr std::string_view sync_status_file_name = "sync-status.json";
inline constexpr std::string_view vault_file_name = "vault.enc";
inline constexpr std::string_view vault_key_file_name = "vault.key";

// The default accounts folder, "mirn/accounts" under the XDG configuration folder, or none when
// no configuration folder is known.
std::optional<std::filesystem::path> config_root();

// The folder that holds the journal, the import marker and the lock file of an accounts folder.
std::filesystem::path accounts_dir_in(const std::filesystem::path& accounts_dir);

// The folder that holds "vault.enc" (and the local vault key) of an accounts folder.
std::filesystem::path vault_dir_in(const std::filesystem::path& accounts_dir);

}  // namespace accounts
