/*
 * Turns the account lists into the rows the page shows, one per account, each kind with its own
 * title and detail text. entries_of_kind builds a capped prefix of one list, shown_entries chains
 * the kinds, and find_entry builds just one row by id. account_badge and last_sync_line read a
 * sync status that another program writes, which may be missing.
 */
#include "panes/external_accounts/account_entries.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "accounts/server_display_text.hpp"
#include "ui/theme/theme.hpp"

namespace settings::panes::external_accounts {
namespace {

using ::mirn::account_store::status::AccountSyncHealth;
using settings::accounts::AccountKind;
using settings::accounts::server_display_text;
using Tone = mirn::ui::theme::BadgeTone;

// These are lengths in seconds for the age buckets of last_sync_line.
constexpr std::uint64_t kMinute = 60;
constexpr std::uint64_t kHour = 3600;
constexpr std::uint64_t kDay = 86400;

// A Badge keeps its tone as a plain byte.
std::uint8_t tone(Tone t) { return static_cast<std::uint8_t>(t); }

AccountListEntry mail_entry(const settings::accounts::MailAccountEntry& mail) {
    const auto& config = mail.config;
    // The title falls back from display name to address to "New account".
    std::string title = !config.display_name.empty() ? config.display_name
                        : !config.email.empty()      ? config.email
                                                     : std::string("New account");
    return {mail.id, std::move(title),
            fmt::format("{} \u00b7 {}:{}", config.email, config.imap_host, config.imap_port), true,
            AccountKind::mail};
}

AccountListEntry dav_entry(const settings::accounts::DavAccount& dav, AccountKind kind) {
    // Any kind but caldav is labelled WebDAV.
    const std::string_view label = kind == AccountKind::caldav ? "CalDAV" : "WebDAV";
    return {dav.id, dav.label, fmt::format("{} \u00b7 {}", label, server_display_text(dav.base_url)),
            dav.enabled, kind};
}

AccountListEntry nextcloud_entry(const settings::accounts::NextcloudAccount& account) {
    std::string services;
    // Joins the used services in a fixed order, so mail and files give "Mail, Files".
    const auto add = [&](bool used, std::string_view name) {
        if (!used) return;
        if (!services.empty()) services += ", ";
        services += name;
    };
    add(account.use_mail, "Mail");
    add(account.use_calendar, "Calendar");
    add(account.use_files, "Files");
    return {account.id, account.label,
            fmt::format("{} \u00b7 {}", server_display_text(account.server_url), services),
            account.enabled, AccountKind::nextcloud};
}

}  // namespace

std::vector<AccountListEntry> entries_of_kind(const settings::accounts::AccountLists& lists,
                                              AccountKind kind, std::size_t limit) {
    std::vector<AccountListEntry> entries;
    // Takes at most limit items from the front. The default limit keeps them all, and reserve
    // sizes the vector once.
    const auto take = [&](const auto& list, const auto& make) {
        const std::size_t count = std::min(list.size(), limit);
        entries.reserve(count);
        for (std::size_t i = 0; i < count; ++i) entries.push_back(make(list[i]));
    };
    switch (kind) {
        case AccountKind::mail:
            take(lists.mail, mail_entry);
            break;
        case AccountKind::caldav:
            take(lists.caldav, [&](const auto& dav) { return dav_entry(dav, kind); });
            break;
        case AccountKind::webdav:
            take(lists.webdav, [&](const auto& dav) { return dav_entry(dav, kind); });
            break;
        case AccountKind::nextcloud:
            take(lists.nextcloud, nextcloud_entry);
            break;
    }
    return entries;
}

std::size_t count_of_kind(const settings::accounts::AccountLists& lists, AccountKind kind) {
    switch (kind) {
        case AccountKind::mail:
            return lists.mail.size();
        case AccountKind::caldav:
            return lists.caldav.size();
        case AccountKind::webdav:
            return lists.webdav.size();
        case AccountKind::nextcloud:
            return lists.nextcloud.size();
    }
    // A kind outside the four cases counts zero.
    return 0;
}

std::vector<AccountListEntry> shown_entries(const settings::accounts::AccountLists& lists) {
    std::vector<AccountListEntry> entries;
    // Kinds follow kAllAccountKinds, each capped at kShownAccountsPerKind, so there are at most
    // that cap times the number of kinds rows.
    for (const AccountKind kind : settings::accounts::kAllAccountKinds) {
        std::ranges::move(entries_of_kind(lists, kind, kShownAccountsPerKind),
                          std::back_inserter(entries));
    }
    return entries;
}

std::optional<AccountListEntry> find_entry(const settings::accounts::AccountLists& lists,
                                           std::string_view id) {
    // Only the account asked for becomes an entry: the lists may hold tens of thousands.
    const auto by_id = [&](const auto& list) {
        return std::ranges::find_if(list, [&](const auto& item) { return item.id == id; });
    };
    // Lists are searched mail, CalDAV, WebDAV, then Nextcloud; the first id match wins.
    if (auto found = by_id(lists.mail); found != lists.mail.end()) return mail_entry(*found);
    if (auto found = by_id(lists.caldav); found != lists.caldav.end()) {
        return dav_entry(*found, AccountKind::caldav);
    }
    if (auto found = by_id(lists.webdav); found != lists.webdav.end()) {
        return dav_entry(*found, AccountKind::webdav);
    }
    if (auto found = by_id(lists.nextcloud); found != lists.nextcloud.end()) {
        return nextcloud_entry(*found);
    }
    return std::nullopt;
}

Badge account_badge(bool enabled, const ::mirn::account_store::status::AccountSyncStatus* status) {
    // The enabled flag is tested first, so a disabled account reads "Disabled" whatever its
    // health.
    if (!enabled) return {"Disabled", tone(Tone::neutral)};
    // A missing status and the never state both read "Not checked yet".
    if (status == nullptr) return {"Not checked yet", tone(Tone::neutral)};
    switch (status->health) {
        case AccountSyncHealth::never:
            return {"Not checked yet", tone(Tone::neutral)};
        case AccountSyncHealth::syncing:
            return {"Syncing", tone(Tone::info)};
        case AccountSyncHealth::healthy:
            return {"Up to date", tone(Tone::success)};
        case AccountSyncHealth::offline:
            return {"Offline", tone(Tone::warning)};
        case AccountSyncHealth::needs_authentication:
            return {"Sign in again", tone(Tone::warning)};
        case AccountSyncHealth::error:
            return {"Needs attention", tone(Tone::danger)};
    }
    // Reached only by a health value outside the listed ones.
    return {"Not checked yet", tone(Tone::neutral)};
}

std::string last_sync_line(const ::mirn::account_store::status::AccountSyncStatus* status,
                           std::int64_t now_unix) {
    // No status at all gets a fixed sentence, distinct from a status that never succeeded.
    if (status == nullptr) return "No application has reported a sync for this account.";
    std::string when;
    if (!status->last_success_unix) {
        // A status without a success time reads "never completed", followed by its message if any.
        when = "never completed";
    } else {
        // Another program writes the status: any two 64-bit times have a difference, which an
        // unsigned count holds exactly; a success after now counts as now.
        const std::int64_t last = *status->last_success_unix;
        // Casting both values to unsigned and subtracting wraps to the true difference: now 1000
        // and last -100 give 1100.
        const std::uint64_t age = now_unix > last ? static_cast<std::uint64_t>(now_unix) -
                                                        static_cast<std::uint64_t>(last)
                                                  : 0;
        // Each bucket divides down: 59 s is "just now", 3599 s is "59 min ago", 3600 s is "1 h
        // ago", and 90000 s is "1 d ago".
        if (age < kMinute) {
            when = "just now";
        } else if (age < kHour) {
            when = fmt::format("{} min ago", age / kMinute);
        } else if (age < kDay) {
            when = fmt::format("{} h ago", age / kHour);
        } else {
            when = fmt::format("{} d ago", age / kDay);
        }
    }
    // A missing or empty message leaves just the age.
    const std::string message = status->message.value_or(std::string());
    if (message.empty()) return fmt::format("Last successful sync: {}", when);
    return fmt::format("Last successful sync: {} \u00b7 {}", when, message);
}

}  // namespace settings::panes::external_accounts
