/*
 * Reads the account files for the External Accounts page and finds which listed accounts have a
 * credential. read_accounts loads the lists, then, when the folder resolves, the sync statuses and
 * whether the vault's file is sealed under the local key. listed_ids gathers every id from the
 * mail, caldav, webdav and nextcloud lists, in that order, for read_vault_facts, which opens the
 * vault and keeps each id whose secret is present and not empty. reads_long decides whether
 * reading goes to a worker, by weighing the store and two legacy files against kReadHereLimit.
 */
#include "panes/external_accounts/accounts_reading.hpp"

#include <sys/stat.h>

#include "account_store/paths.hpp"
#include "accounts/account_files.hpp"
#include "accounts/legacy_import.hpp"
#include "accounts/mutation_journal.hpp"
#include "settings_store/settings_path.hpp"

namespace settings::panes::external_accounts {
namespace {

// A missing path or a failed stat counts as small. Only a size strictly above 512 KiB counts as
// large: 524289 bytes is large, 524288 is not.
bool larger_than_read_here(const std::optional<std::filesystem::path>& path) {
    struct stat info {};
    return path && ::stat(path->c_str(), &info) == 0 &&
           static_cast<std::uintmax_t>(info.st_size) > kReadHereLimit;
}

}  // namespace

AccountsReading read_accounts(const settings::accounts::DirOverride& dir) {
    AccountsReading reading;
    reading.lists = settings::accounts::load_account_lists(dir);
    const auto folder = settings::accounts::AccountsFolder::resolve(dir);
    // With no resolved folder, the reading keeps the lists only, with default statuses and
    // local_vault_key false.
    if (folder) {
        reading.statuses = folder->load_statuses();
        // Known from the first frame: a notice that came with the vault's later answer would
        // push down everything under it.
        reading.local_vault_key = settings::accounts::vault_sealed_under_local_key(*folder);
    }
    return reading;
}

std::vector<std::string> listed_ids(const settings::accounts::AccountLists& lists) {
    std::vector<std::string> ids;
    for (const auto& entry : lists.mail) ids.push_back(entry.id);
    for (const auto& entry : lists.caldav) ids.push_back(entry.id);
    for (const auto& entry : lists.webdav) ids.push_back(entry.id);
    for (const auto& entry : lists.nextcloud) ids.push_back(entry.id);
    return ids;
}

VaultFacts read_vault_facts(const settings::accounts::DirOverride& dir,
                            const std::vector<std::string>& ids) {
    VaultFacts facts;
    const ::mirn::account_store::SecretVault vault = settings::accounts::open_secret_vault(dir);
    for (const std::string& id : ids) {
        // An absent secret and an empty one both leave the id out.
        const auto secret = vault.get(::mirn::account_store::AccountId(id));
        if (secret && !secret->empty()) facts.saved_credentials.push_back(id);
    }
    return facts;
}

bool reads_long(const settings::accounts::DirOverride& dir) {
    const auto folder = settings::accounts::AccountsFolder::resolve(dir);
    // With no folder there is nothing large to read.
    if (!folder) return false;
    const settings::accounts::SettingsConfigPath settings_config =
        mirn::settings_store::config_path;
    return larger_than_read_here(folder->path() / ::mirn::account_store::kAccountStoreFileName) ||
           larger_than_read_here(settings::accounts::legacy_config_path(
               *folder, settings::accounts::kLegacyDavFile, settings_config)) ||
           larger_than_read_here(settings::accounts::legacy_config_path(
               *folder, settings::accounts::kLegacyNextcloudFile, settings_config));
}

}  // namespace settings::panes::external_accounts
