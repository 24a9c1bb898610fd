#pragma once

// The one-time import of the two legacy settings files into the account store.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "account_store/account.hpp"
#include "account_store/account_store.hpp"
#include "accounts/accounts_folder.hpp"
#include "accounts/legacy_records.hpp"

namespace settings::accounts {

inline constexpr std::string_view kLegacyDavFile = "files/accounts.json";
inline constexpr std::string_view kLegacyNextcloudFile = "nextcloud/accounts.json";
inline constexpr std::string_view kLegacyImportMarker = "legacy-settings-import-v1";
inline constexpr std::string_view kLegacyImportMarkerContent = "imported\n";

// Where the settings store keeps a named file of its configuration folder, if anywhere.
using SettingsConfigPath = std::function<std::optional<std::filesystem::path>(std::string_view)>;

// The legacy file `name`: inside an overridden folder, else where `settings_config` places it.
std::optional<std::filesystem::path> legacy_config_path(const AccountsFolder& folder,
                                                        std::string_view name,
                                                        const SettingsConfigPath& settings_config);

// The legacy files' records; empty when the path is absent or the file cannot be read or parsed.
DavStore load_legacy_dav_store(const std::optional<std::filesystem::path>& path);
NextcloudStore load_legacy_nextcloud_store(const std::optional<std::filesystem::path>& path);

// Adds every legacy record whose id the store does not hold yet, DAV records first, each file in
// its own order; existing accounts are never touched. Answers whether the store grew.
bool merge_legacy_accounts(::mirn::account_store::AccountStore& store, const DavStore& dav,
                           const NextcloudStore& nextcloud);

// Writes the record as the account's config; leaves the config as it was if that fails.
void account_config_from_record(::mirn::account_store::Account& account, const DavAccount& record);
void account_config_from_record(::mirn::account_store::Account& account,
                                const NextcloudAccount& record);

// Runs the import into `store` unless the marker says it ran: saves the store when it grew and
// then writes the marker. A failed save keeps the marker away so that the import runs again.
// In the default folder the legacy files are found through `settings_config`; when none is
// given the import waits (nothing is marked). An import that would make the store larger than
// the program reads back is refused whole: logged with the sizes, nothing written, nothing
// marked, and not worked out again in this process while the files stay the same.
void import_legacy_accounts_once(const AccountsFolder& folder,
                                 ::mirn::account_store::AccountStore& store,
                                 const SettingsConfigPath& settings_config);

}  // namespace settings::accounts
