#include "panes/external_accounts/accounts_reading.hpp"

#include <sys/stat.h>

#include "account_store/paths.hpp"
#include "accounts/account_files.hpp"
#include "accounts/legacy_import.hpp"
#include "settings_store/settings_path.hpp"

namespace settings::panes::external_accounts {
namespace {

bool larger_than_read_here(const std::optional<std::filesystem::path>& path) {
    struct stat info {};
    return path && ::stat(path->c_str(), &info) == 0 &&
           static_cast<std::uintmax_t>(info.st_size) > kReadHereLimit;
}

// Each account id of the lists, without building the rows the page would show for them.
template <class Visit>
void each_id(const settings::accounts::AccountLists& lists, Visit visit) {
    for (const auto& entry : lists.mail) visit(entry.id);
    for (const auto& entry : lists.caldav) visit(entry.id);
    for (const auto& entry : lists.webdav) visit(entry.id);
    for (const auto& entry : lists.nextcloud) visit(entry.id);
}

}  // namespace

AccountsReading read_accounts(const settings::accounts::DirOverride& dir) {
    AccountsReading reading;
    reading.lists = settings::accounts::load_account_lists(dir);
    const auto folder = settings::accounts::AccountsFolder::resolve(dir);
    if (folder) reading.statuses = folder->load_statuses();
    // The vault is read for what the page needs and closed again: no secret stays in the pane.
    const ::mirn::account_store::SecretVault vault = settings::accounts::open_secret_vault(dir);
    reading.local_vault_key = vault.readable() && vault.file_path().has_value() &&
                              vault.key_source() ==
                                  ::mirn::account_store::KeySource::local_key_file;
    each_id(reading.lists, [&](const std::string& id) {
        const auto secret = vault.get(::mirn::account_store::AccountId(id));
        if (secret && !secret->empty()) reading.saved_credentials.push_back(id);
    });
    return reading;
}

bool reads_long(const settings::accounts::DirOverride& dir) {
    const auto folder = settings::accounts::AccountsFolder::resolve(dir);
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
