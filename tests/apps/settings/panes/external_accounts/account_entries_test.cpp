// The account rows' texts: titles and details by kind, the badge of each health, and the ages of
// the last-sync line.

#include <gtest/gtest.h>

#include <limits>

#include "panes/external_accounts/account_entries.hpp"

namespace settings::testing {
namespace {

using ::mirn::account_store::status::AccountSyncHealth;
using ::mirn::account_store::status::AccountSyncStatus;
using panes::external_accounts::account_badge;
using panes::external_accounts::shown_entries;
using panes::external_accounts::last_sync_line;

// Gives five rows in kind order (mail, CalDAV, WebDAV, Nextcloud), with each list in its own
// order; the second mail row, which has no settings, is titled "New account".
TEST(AccountEntries, TitlesAndDetailsFollowTheKind) {
    settings::accounts::AccountLists lists;
    lists.mail.push_back({"kim@example.com",
                          {.email = "kim@example.com", .imap_host = "imap.example.com",
                           .imap_port = 993},
                          0});
    // A mail record whose settings are all defaulted: its row's title becomes "New account", not
    // its id "x".
    lists.mail.push_back({"x", {}, 0});
    lists.caldav.push_back({.id = "c1", .label = "Team", .base_url = "https://dav.example.com/cal/",
                            .enabled = false});
    lists.webdav.push_back({.id = "w1", .label = "Files", .base_url = "https://f.example.com"});
    // Only the services turned on are listed, Mail before Files, after the server's host with its
    // scheme and slash removed.
    lists.nextcloud.push_back({.id = "n1",
                               .label = "Cloud",
                               .server_url = "https://cloud.example.com/",
                               .use_files = true,
                               .use_calendar = false,
                               .use_mail = true});
    const auto entries = shown_entries(lists);
    ASSERT_EQ(entries.size(), 5U);
    EXPECT_EQ(entries[0].title, "kim@example.com");
    EXPECT_EQ(entries[0].detail, "kim@example.com \u00b7 imap.example.com:993");
    EXPECT_EQ(entries[1].title, "New account");
    EXPECT_EQ(entries[2].detail, "CalDAV \u00b7 dav.example.com/cal");
    EXPECT_FALSE(entries[2].enabled);
    EXPECT_EQ(entries[3].detail, "WebDAV \u00b7 f.example.com");
    EXPECT_EQ(entries[4].detail, "cloud.example.com \u00b7 Mail, Files");
}

// Each health has its own label and tone while the account is enabled. A disabled account shows
// "Disabled" at tone 0 whatever its health, and a null status reads as never checked.
TEST(AccountEntries, BadgesByHealthAndDisabledFirst) {
    struct Case {
        AccountSyncHealth health;
        std::string_view label;
        std::uint8_t tone;
    };
    // Offline and needs_authentication share tone 3 but keep their own labels.
    const Case cases[] = {
        {AccountSyncHealth::never, "Not checked yet", 0},
        {AccountSyncHealth::syncing, "Syncing", 1},
        {AccountSyncHealth::healthy, "Up to date", 2},
        {AccountSyncHealth::offline, "Offline", 3},
        {AccountSyncHealth::needs_authentication, "Sign in again", 3},
        {AccountSyncHealth::error, "Needs attention", 4},
    };
    for (const Case& c : cases) {
        const AccountSyncStatus status{.health = c.health};
        EXPECT_EQ(account_badge(true, &status).label, c.label);
        EXPECT_EQ(account_badge(true, &status).tone, c.tone);
        EXPECT_EQ(account_badge(false, &status).label, "Disabled");
        EXPECT_EQ(account_badge(false, &status).tone, 0);
    }
    EXPECT_EQ(account_badge(true, nullptr).label, "Not checked yet");
}

// Ages are whole units rounded down: 3599 s is 59 min and 86399 s is 23 h. Under 60 s reads "just
// now", and so does a negative age, meaning a success stamped after kNow.
TEST(AccountEntries, LastSyncAges) {
    constexpr std::int64_t kNow = 1'000'000;
    struct Case {
        std::optional<std::int64_t> age;
        std::optional<std::string> message;
        std::string line;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "Last successful sync: never completed"},
        {59, std::nullopt, "Last successful sync: just now"},
        {60, std::nullopt, "Last successful sync: 1 min ago"},
        {3599, std::nullopt, "Last successful sync: 59 min ago"},
        {3600, std::nullopt, "Last successful sync: 1 h ago"},
        {86399, std::nullopt, "Last successful sync: 23 h ago"},
        {86400, std::nullopt, "Last successful sync: 1 d ago"},
        {-500, std::nullopt, "Last successful sync: just now"},
        {120, "", "Last successful sync: 2 min ago"},
        {120, "3 calendars", "Last successful sync: 2 min ago \u00b7 3 calendars"},
    };
    for (const Case& c : cases) {
        AccountSyncStatus status;
        // A case with no age leaves last_success_unix unset, which reads "never completed";
        // otherwise the success is stamped `age` seconds before kNow.
        if (c.age) status.last_success_unix = kNow - *c.age;
        // An empty message adds nothing, the same as no message; a non-empty one follows the age
        // after a middle dot.
        status.message = c.message;
        EXPECT_EQ(last_sync_line(&status, kNow), c.line);
    }
    // No status at all gives a sentence of its own instead of the last-sync line.
    EXPECT_EQ(last_sync_line(nullptr, kNow), "No application has reported a sync for this account.");
}

// Another program writes the status file, so a last success may be any 64-bit time: the age of
// any two is exact, never an overflow.
TEST(AccountEntries, LastSyncAgeOfAnyTwoTimesIsExact) {
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t now;
        std::int64_t last_success;
        std::string line;
    };
    // Worked: 1,700,000,000 − kLeast is 2^63 + 1,700,000,000 seconds, beyond int64's range;
    // divided by 86,400 and rounded down, that is 106751991186976 days. kMost − kLeast is 2^64 − 1
    // seconds, which gives 213503982334601 days. A success after now, even by 2^64 − 1 seconds,
    // reads "just now".
    const Case cases[] = {
        {1'700'000'000, kLeast, "Last successful sync: 106751991186976 d ago"},
        {kMost, kLeast, "Last successful sync: 213503982334601 d ago"},
        {kLeast, kMost, "Last successful sync: just now"},
        {1'700'000'000, kMost, "Last successful sync: just now"},
        {0, kLeast + 1, "Last successful sync: 106751991167300 d ago"},
    };
    for (const Case& c : cases) {
        // Names the pair in a failure message, since all cases share one loop.
        SCOPED_TRACE(std::to_string(c.now) + " " + std::to_string(c.last_success));
        AccountSyncStatus status;
        status.last_success_unix = c.last_success;
        EXPECT_EQ(last_sync_line(&status, c.now), c.line);
    }
}

}  // namespace
}  // namespace settings::testing
