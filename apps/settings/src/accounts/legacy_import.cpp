#include "accounts/legacy_import.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <array>
#include <expected>
#include <mutex>
#include <string>
#include <unordered_set>

#include "account_store/file_ops.hpp"
#include "account_store/paths.hpp"
#include "account_store/posix_file.hpp"
#include "atomic_file/file_identity.hpp"
#include "atomic_file/safe_read.hpp"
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

// The ids the store holds, so that each record is looked up once: a search of the whole store
// per record made an import of many accounts take minutes.
using HeldIds = std::unordered_set<std::string>;

template <class Record>
void merge_records(::mirn::account_store::AccountStore& store, HeldIds& held,
                   const std::vector<Record>& records, std::string_view type) {
    for (const Record& record : records) {
        if (!held.insert(record.id).second) continue;
        ::mirn::account_store::Account account = new_account(
            ::mirn::account_store::AccountId(record.id), ::mirn::account_store::AccountTypeId(type));
        account.display_name = record.label;
        account.enabled = record.enabled;
        account.tint = record.tint;
        account_config_from_record(account, record);
        // The id is new to the store: it goes at the end, as an upsert would put it.
        store.accounts.push_back(std::move(account));
    }
}

// The files an import reads, and their versions when it started.
struct ImportSources {
    std::optional<std::filesystem::path> dav;
    std::optional<std::filesystem::path> nextcloud;
    std::filesystem::path store;
    std::array<mirn::atomic_file::FileIdentity, 3> versions;
};

mirn::atomic_file::FileIdentity version_of(const std::optional<std::filesystem::path>& path) {
    return path ? mirn::atomic_file::file_identity(*path) : mirn::atomic_file::FileIdentity{};
}

ImportSources import_sources(const AccountsFolder& folder,
                             const SettingsConfigPath& settings_config) {
    ImportSources sources{legacy_config_path(folder, kLegacyDavFile, settings_config),
                          legacy_config_path(folder, kLegacyNextcloudFile, settings_config),
                          folder.path() / ::mirn::account_store::kAccountStoreFileName,
                          {}};
    sources.versions = {version_of(sources.dav), version_of(sources.nextcloud),
                        version_of(sources.store)};
    return sources;
}

// The sources of the last import refused for its size: the same files give the same refusal, so
// it is not worked out again at every listing (it reads and writes out up to 48 MiB).
std::mutex refused_lock;
std::optional<ImportSources> refused;  // guarded by refused_lock

bool same_sources(const ImportSources& a, const ImportSources& b) {
    if (a.dav != b.dav || a.nextcloud != b.nextcloud || a.store != b.store) return false;
    for (std::size_t i = 0; i < a.versions.size(); ++i) {
        if (!a.versions[i].same_version(b.versions[i])) return false;
    }
    return true;
}

bool refused_before(const ImportSources& sources) {
    std::lock_guard guard(refused_lock);
    return refused && same_sources(*refused, sources);
}

// A store the program could not read back is never written: the import would then be lost, and
// every account with it, at the next start.
std::expected<void, std::string> check_store_fits(const ::mirn::account_store::AccountStore& store,
                                                  const ImportSources& sources) {
    const std::size_t size = mirn::json::write(store).size();
    if (size <= mirn::atomic_file::kDocumentSizeLimit) return {};
    {
        std::lock_guard guard(refused_lock);
        refused = sources;
    }
    return std::unexpected(fmt::format(
        "the legacy accounts were not imported: with them the account store would hold {:.1f} MiB, "
        "more than the {} MiB this program reads back; nothing was written",
        static_cast<double>(size) / (1024.0 * 1024.0),
        mirn::atomic_file::kDocumentSizeLimit / (1024 * 1024)));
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
    HeldIds held;
    held.reserve(before + dav.accounts.size() + nextcloud.accounts.size());
    for (const ::mirn::account_store::Account& account : store.accounts) {
        held.insert(account.id.as_str());
    }
    merge_records(store, held, dav.accounts, type_id::kWebdav);
    merge_records(store, held, nextcloud.accounts, type_id::kNextcloud);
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
    const ImportSources sources = import_sources(folder, settings_config);
    if (refused_before(sources)) return;
    store = locked->load_store();
    const DavStore dav = load_legacy_dav_store(sources.dav);
    const NextcloudStore nextcloud = load_legacy_nextcloud_store(sources.nextcloud);
    if (merge_legacy_accounts(store, dav, nextcloud)) {
        if (auto fits = check_store_fits(store, sources); !fits) {
            mirn::log::warn("could not persist imported legacy accounts",
                            {{mirn::log::field::kError, fits.error()}});
            // The store is left as it was: the import is refused, not cut short.
            store = locked->load_store();
            return;
        }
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
