#include "accounts/legacy_import.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include "account_store/file_ops.hpp"
#include "account_store/paths.hpp"
#include "account_store/posix_file.hpp"
#include "accounts/account_files.hpp"
#include "accounts/account_kind.hpp"
#include "json/json.hpp"
#include "log/log.hpp"

namespace settings::accounts {

namespace {

template <class Store>
Store load_legacy_store(const std::optional<std::filesystem::path>& path) {
    if (!path) return Store{.version = 1, .accounts = {}};
    auto text = ::mirn::account_store::read_file_if_exists(*path);
    if (!text || !*text) return Store{.version = 1, .accounts = {}};
    auto store = mirn::json::read_bytes<Store>(**text);
    if (!store) return Store{.version = 1, .accounts = {}};
    return std::move(*store);
}

template <class Record>
void set_config(::mirn::account_store::Account& account, const Record& record) {
    auto text = mirn::json::write_strict(record);
    if (!text) return;
    auto value = mirn::json::read<mirn::json::Value>(*text);
    if (!value) return;
    account.config = std::move(*value);
}

template <class Record>
void merge_records(::mirn::account_store::AccountStore& store, const std::vector<Record>& records,
                   std::string_view type) {
    for (const Record& record : records) {
        const ::mirn::account_store::AccountId id(record.id);
        if (store.get(id) != nullptr) continue;
        ::mirn::account_store::Account account =
            new_account(id, ::mirn::account_store::AccountTypeId(type));
        account.display_name = record.label;
        account.enabled = record.enabled;
        account.tint = record.tint;
        account_config_from_record(account, record);
        store.upsert(std::move(account));
    }
}

}  // namespace

std::optional<std::filesystem::path> legacy_config_path(const AccountsFolder& folder,
                                                        std::string_view name,
                                                        const SettingsConfigPath& settings_config) {
    if (folder.overridden()) return folder.path() / name;
    if (!settings_config) return std::nullopt;
    return settings_config(name);
}

DavStore load_legacy_dav_store(const std::optional<std::filesystem::path>& path) {
    return load_legacy_store<DavStore>(path);
}

NextcloudStore load_legacy_nextcloud_store(const std::optional<std::filesystem::path>& path) {
    return load_legacy_store<NextcloudStore>(path);
}

void account_config_from_record(::mirn::account_store::Account& account, const DavAccount& record) {
    set_config(account, record);
}

void account_config_from_record(::mirn::account_store::Account& account,
                                const NextcloudAccount& record) {
    set_config(account, record);
}

bool merge_legacy_accounts(::mirn::account_store::AccountStore& store, const DavStore& dav,
                           const NextcloudStore& nextcloud) {
    const std::size_t before = store.accounts.size();
    merge_records(store, dav.accounts, type_id::kWebdav);
    merge_records(store, nextcloud.accounts, type_id::kNextcloud);
    return store.accounts.size() != before;
}

void import_legacy_accounts_once(const AccountsFolder& folder,
                                 ::mirn::account_store::AccountStore& store,
                                 const SettingsConfigPath& settings_config) {
    // Without a way to find the legacy files the import cannot be done, so it must not be marked
    // done either.
    if (!folder.overridden() && !settings_config) return;
    const std::filesystem::path marker =
        ::mirn::account_store::accounts_dir_in(folder.path()) / kLegacyImportMarker;
    const auto marked = [&] {
        struct stat info {};
        return ::stat(marker.c_str(), &info) == 0;
    };
    if (marked()) return;

    // Another program may be importing or changing the accounts: take the store afresh under the
    // lock, so that nothing it saved is lost.
    const auto locked = folder.lock();
    if (!locked) {
        mirn::log::warn("could not persist imported legacy accounts",
                        {{mirn::log::field::kError, locked.error()}});
        return;
    }
    if (marked()) return;
    store = locked->load_store();
    const DavStore dav =
        load_legacy_dav_store(legacy_config_path(folder, kLegacyDavFile, settings_config));
    const NextcloudStore nextcloud = load_legacy_nextcloud_store(
        legacy_config_path(folder, kLegacyNextcloudFile, settings_config));
    if (merge_legacy_accounts(store, dav, nextcloud)) {
        if (auto saved = locked->save_store(store); !saved) {
            mirn::log::warn("could not persist imported legacy accounts",
                            {{mirn::log::field::kError, saved.error()}});
            return;
        }
    }
    if (auto written =
            ::mirn::account_store::file_ops().write(marker, kLegacyImportMarkerContent, 0644);
        !written) {
        mirn::log::warn("could not mark legacy account import complete",
                        {{mirn::log::field::kError, written.error()}});
    }
}

}  // namespace settings::accounts
