/*
 * Turns an account store into the lists the accounts pane shows, and remembers for each folder
 * whether its store last read. account_lists_of reads each account's JSON config as its kind's
 * record and counts the failures in Unlisted. load_account_lists first rolls back an interrupted
 * change and loads the store. It then either notes the store's failure, or runs the legacy import
 * and lists the store. unreadable_store_refusal answers only from the verdict the last listing
 * noted, so it refuses nothing until load_account_lists has run for that folder.
 */
#include "accounts/account_lists.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <expected>

#include "accounts/account_kind.hpp"
#include "accounts/mutation_journal.hpp"
#include "json/json.hpp"
#include "log/log.hpp"

namespace settings::accounts {

namespace {

// A record read from an account's config, or why the config holds none.
template <class Record>
std::expected<Record, std::string> record_from_config(const mirn::json::Value& config) {
    // Writes the config back to JSON text and parses that as Record. A config of the wrong shape
    // yields the parse error's message.
    auto record = mirn::json::read<Record>(mirn::json::write(config));
    if (!record) return std::unexpected(std::move(record.error().message));
    return std::move(*record);
}

// The accounts left out of the lists, and why the first of them was.
struct Unlisted {
    std::size_t count = 0;
    std::string first_id;
    std::string first_reason;
    std::vector<std::string> types;

    void add(const ::mirn::account_store::Account& account, const std::string& reason) {
        // Post-increment: only the first account added fills first_id and first_reason; later ones
        // just raise the count.
        if (count++ == 0) {
            first_id = account.id.as_str();
            first_reason = reason;
        }
        const std::string type(account.type_id.as_str());
        // Each type is kept once, in the order first seen.
        if (std::ranges::find(types, type) == types.end()) types.push_back(type);
    }
    std::optional<std::string> text() const {
        if (count == 0) return std::nullopt;
        // Example: count 2, with the first account "a" failing with "missing key", gives: 2
        // accounts in the store could not be read (the account "a": missing key).
        return fmt::format("{} account{} in the store could not be read (the account \"{}\": {})",
                           count, count == 1 ? "" : "s", first_id, first_reason);
    }
};

// The last verdict on each folder's store, as the last listing found it.
FolderNotes& verdicts() {
    // Never freed, so the notes stay reachable until the process ends.
    static auto& kept = *new FolderNotes;  // see kept_reading.hpp
    return kept;
}

std::string text_member(const mirn::json::Value& config, std::string_view key) {
    const mirn::json::Value* member = config.find(key);
    // A missing key and a non-string value both give an empty string.
    if (member == nullptr || member->as_string() == nullptr) return {};
    return *member->as_string();
}

template <class Record>
void list_file_accounts(const ::mirn::account_store::AccountStore& store, std::string_view type,
                        std::vector<Record>& out, Unlisted& unlisted) {
    for (const ::mirn::account_store::Account& account :
         store.list(::mirn::account_store::AccountTypeId(type))) {
        auto record = record_from_config<Record>(account.config);
        if (!record) {
            unlisted.add(account, record.error());
            continue;
        }
        // The id, label, enabled flag and tint are taken from the account, replacing whatever the
        // config parsed into them.
        record->id = account.id.as_str();
        record->label = account.display_name;
        record->enabled = account.enabled;
        record->tint = account.tint;
        out.push_back(std::move(*record));
    }
}

}  // namespace

AccountLists account_lists_of(const ::mirn::account_store::AccountStore& store) {
    AccountLists lists;
    Unlisted unlisted;
    for (const ::mirn::account_store::Account& account :
         store.list(::mirn::account_store::AccountTypeId(type_id::kEmail))) {
        // A mail entry keeps the whole config as an AccountConfig plus the account's tint. The
        // display name and the enabled flag are not carried over.
        if (auto config = record_from_config<AccountConfig>(account.config)) {
            lists.mail.push_back({account.id.as_str(), std::move(*config), account.tint});
        } else {
            unlisted.add(account, config.error());
        }
    }
    for (const ::mirn::account_store::Account& account :
         store.list(::mirn::account_store::AccountTypeId(type_id::kCaldav))) {
        // CalDAV accounts are never left out. A missing or non-string server_url or username
        // simply lists as empty.
        lists.caldav.push_back(DavAccount{.id = account.id.as_str(),
                                          .label = account.display_name,
                                          .base_url = text_member(account.config, "server_url"),
                                          .username = text_member(account.config, "username"),
                                          .enabled = account.enabled,
                                          .tint = account.tint});
    }
    list_file_accounts(store, type_id::kWebdav, lists.webdav, unlisted);
    list_file_accounts(store, type_id::kNextcloud, lists.nextcloud, unlisted);
    lists.unreadable = unlisted.text();
    lists.unreadable_types = std::move(unlisted.types);
    return lists;
}

AccountLists load_account_lists(const DirOverride& dir_override,
                                const SettingsConfigPath& settings_config) {
    const auto folder = AccountsFolder::resolve(dir_override);
    if (!folder) return {};
    // A failed rollback is only logged, and listing goes on with the store as it now is.
    if (auto rolled_back = roll_back_account_mutation(*folder); !rolled_back) {
        mirn::log::warn("could not recover interrupted account mutation",
                        {{mirn::log::field::kError, rolled_back.error()}});
    }
    ::mirn::account_store::AccountStore store = folder->load_store();
    // A store that could not be read is never written over: the import would be refused, and
    // nothing is listed from it.
    if (std::optional<std::string> failure = folder->store_failure()) {
        AccountLists lists;
        lists.unreadable = *failure;
        lists.store_unread = true;
        // Noting the failure under the folder's path makes unreadable_store_refusal refuse
        // additions there until a later listing reads the store.
        verdicts().note(folder->path(), lists.unreadable);
        return lists;
    }
    // Runs only once the store has read, so the import works on a store that loaded.
    import_legacy_accounts_once(*folder, store, settings_config);
    AccountLists lists = account_lists_of(store);
    // A successful read clears the folder's verdict, even if some accounts in it were left out.
    verdicts().note(folder->path(), std::nullopt);
    return lists;
}

std::optional<std::string> unreadable_store_refusal(const DirOverride& dir_override) {
    const auto folder = AccountsFolder::resolve(dir_override);
    if (!folder) return std::nullopt;
    // Consults only the noted verdict; a folder that has never been listed yields none.
    const std::optional<std::string> verdict = verdicts().get(folder->path());
    if (!verdict) return std::nullopt;
    return "No account can be added until the store reads again: " + *verdict;
}

}  // namespace settings::accounts
