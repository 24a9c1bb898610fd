#include "accounts/account_lists.hpp"

#include "accounts/account_kind.hpp"
#include "accounts/mutation_journal.hpp"
#include "json/json.hpp"
#include "log/log.hpp"

namespace settings::accounts {

namespace {

// A record read from an account's config, none when the config does not hold one.
template <class Record>
std::optional<Record> record_from_config(const mirn::json::Value& config) {
    auto record = mirn::json::read<Record>(mirn::json::write(config));
    if (!record) return std::nullopt;
    return std::move(*record);
}

std::string text_member(const mirn::json::Value& config, std::string_view key) {
    const mirn::json::Value* member = config.find(key);
    if (member == nullptr || member->as_string() == nullptr) return {};
    return *member->as_string();
}

template <class Record>
void list_file_accounts(const ::mirn::account_store::AccountStore& store, std::string_view type,
                        std::vector<Record>& out) {
    for (const ::mirn::account_store::Account& account :
         store.list(::mirn::account_store::AccountTypeId(type))) {
        auto record = record_from_config<Record>(account.config);
        if (!record) continue;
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
    for (const ::mirn::account_store::Account& account :
         store.list(::mirn::account_store::AccountTypeId(type_id::kEmail))) {
        if (auto config = record_from_config<AccountConfig>(account.config)) {
            lists.mail.push_back({account.id.as_str(), std::move(*config), account.tint});
        }
    }
    for (const ::mirn::account_store::Account& account :
         store.list(::mirn::account_store::AccountTypeId(type_id::kCaldav))) {
        lists.caldav.push_back(DavAccount{.id = account.id.as_str(),
                                          .label = account.display_name,
                                          .base_url = text_member(account.config, "server_url"),
                                          .username = text_member(account.config, "username"),
                                          .enabled = account.enabled,
                                          .tint = account.tint});
    }
    list_file_accounts(store, type_id::kWebdav, lists.webdav);
    list_file_accounts(store, type_id::kNextcloud, lists.nextcloud);
    return lists;
}

AccountLists load_account_lists(const DirOverride& dir_override,
                                const SettingsConfigPath& settings_config) {
    const auto folder = AccountsFolder::resolve(dir_override);
    if (!folder) return {};
    if (auto rolled_back = roll_back_account_mutation(*folder); !rolled_back) {
        mirn::log::warn("could not recover interrupted account mutation",
                        {{mirn::log::field::kError, rolled_back.error()}});
    }
    ::mirn::account_store::AccountStore store = folder->load_store();
    import_legacy_accounts_once(*folder, store, settings_config);
    return account_lists_of(store);
}

}  // namespace settings::accounts
