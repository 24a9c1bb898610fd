#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "account_store/ids.hpp"
#include "account_store/ids_json.hpp"
#include "json/record.hpp"

namespace mirn::account_store::status {

enum class AccountSyncHealth : std::uint8_t {
    never = 0,
    syncing = 1,
    healthy = 2,
    offline = 3,
    needs_authentication = 4,
    error = 5,
};

struct AccountSyncStatus {
    AccountSyncHealth health = AccountSyncHealth::never;
    std::optional<std::int64_t> last_attempt_unix{};
    std::optional<std::int64_t> last_success_unix{};
    std::optional<std::string> message{};

    friend bool operator==(const AccountSyncStatus&, const AccountSyncStatus&) = default;
};

// One status per account, by account id.
struct AccountSyncStatusStore {
    std::map<AccountId, AccountSyncStatus> statuses;
    // Set when the status file exists but could not be read or parsed; the store is then empty
    // and saving over that file is refused.
    std::optional<std::string> load_error;

    // Always a store: empty when there is no status file or it cannot be loaded (see load_error).
    static AccountSyncStatusStore load_in(const std::filesystem::path& accounts_dir);
    // Writes the whole store atomically (mode 0600). Refused, leaving the file as it is, when a
    // status file exists there that cannot be read or parsed.
    std::expected<void, std::string> save_in(const std::filesystem::path& accounts_dir) const;
    static std::expected<void, std::string> check_replaceable_in(
        const std::filesystem::path& accounts_dir);

    const AccountSyncStatus* get(const AccountId& id) const;
    // Whether a status was removed.
    bool remove(const AccountId& id);

    // Equal when they hold the same statuses, however they were loaded.
    friend bool operator==(const AccountSyncStatusStore& a, const AccountSyncStatusStore& b) {
        return a.statuses == b.statuses;
    }
};

constexpr auto json_enum(std::type_identity<AccountSyncHealth>) {
    return mirn::json::enumeration<AccountSyncHealth>(
        "AccountSyncHealth", {{AccountSyncHealth::never, "never"},
                              {AccountSyncHealth::syncing, "syncing"},
                              {AccountSyncHealth::healthy, "healthy"},
                              {AccountSyncHealth::offline, "offline"},
                              {AccountSyncHealth::needs_authentication, "needs_authentication"},
                              {AccountSyncHealth::error, "error"}});
}

inline auto json_record(std::type_identity<AccountSyncStatus>) {
    using namespace mirn::json;
    return record<AccountSyncStatus>(
        "AccountSyncStatus", field("health", &AccountSyncStatus::health),
        field("last_attempt_unix", &AccountSyncStatus::last_attempt_unix),
        field("last_success_unix", &AccountSyncStatus::last_success_unix),
        field("message", &AccountSyncStatus::message));
}

inline auto json_record(std::type_identity<AccountSyncStatusStore>) {
    using namespace mirn::json;
    return record<AccountSyncStatusStore>(
        "AccountSyncStatusStore",
        field("statuses", &AccountSyncStatusStore::statuses).or_value({}));
}

}  // namespace mirn::account_store::status
