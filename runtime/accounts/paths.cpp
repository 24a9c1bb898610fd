/*
 * Resolves the accounts folder and the folders derived from it.
 */
#include "accounts/paths.hpp"

#include "xdg_paths/xdg_paths.hpp"

namespace accounts {

std::optional<std::filesystem::path> config_root() {
    return mirn::xdg::config_home() / "mirn" / "accounts";
}

// Both accounts_dir_in and vault_dir_in answer the accounts folder unchanged, so everything shares
// one folder.
std::filesystem::path accounts_dir_in(const std::filesystem::path& accounts_dir) {
    return accounts_dir;
}

std::filesystem::path vault_dir_in(const std::filesystem::path& accounts_dir) {
    return accounts_dir;
}

}  // namespace accounts
