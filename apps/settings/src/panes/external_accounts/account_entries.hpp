#pragma once

// The rows of the account list as the page shows them: one entry per listed account, its badge
// and its last-sync line.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account_store/sync_status.hpp"
#include "accounts/account_kind.hpp"
#include "accounts/account_lists.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::external_accounts {

struct AccountListEntry {
    std::string id;
    std::string title;
    std::string detail;
    bool enabled = true;
    settings::accounts::AccountKind kind = settings::accounts::AccountKind::mail;

    friend bool operator==(const AccountListEntry&, const AccountListEntry&) = default;
};

// How many accounts of one kind the page lists; the others are counted under them.
inline constexpr std::size_t kShownAccountsPerKind = kShownListRows;

// The first `limit` entries of one kind, in list order.
std::vector<AccountListEntry> entries_of_kind(
    const settings::accounts::AccountLists& lists, settings::accounts::AccountKind kind,
    std::size_t limit = std::numeric_limits<std::size_t>::max());
// How many accounts of one kind the lists hold.
std::size_t count_of_kind(const settings::accounts::AccountLists& lists,
                          settings::accounts::AccountKind kind);
// The entries the page shows, the kinds in order: at most kShownAccountsPerKind of each.
std::vector<AccountListEntry> shown_entries(const settings::accounts::AccountLists& lists);
std::optional<AccountListEntry> find_entry(const settings::accounts::AccountLists& lists,
                                           std::string_view id);

struct Badge {
    std::string_view label;
    std::uint8_t tone = 0;

    friend bool operator==(const Badge&, const Badge&) = default;
};

// "Disabled" for a disabled entry, else the health of its status ("Not checked yet" without one).
Badge account_badge(bool enabled, const ::mirn::account_store::status::AccountSyncStatus* status);

// "No application has reported a sync …" without a status, else the last success's age against
// `now_unix` and the status message.
std::string last_sync_line(const ::mirn::account_store::status::AccountSyncStatus* status,
                           std::int64_t now_unix);

}  // namespace settings::panes::external_accounts
