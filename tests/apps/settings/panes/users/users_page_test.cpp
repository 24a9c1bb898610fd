// The Users page: the account rows with their marks and buttons, and the identity cards.

#include <gtest/gtest.h>

#include "panes/users/users_view.hpp"
#include "support/page_badges.hpp"
#include "support/page_nodes.hpp"
#include "users_harness.hpp"

namespace settings::testing {
namespace {

using mirn::identities::testing::MadeIdentity;

// Three accounts, with kim as the automatic-login account. The default harness signs in as dana,
// so dana's row carries the signed-in mark.
TEST(UsersPage, AccountRowsShowRoleUidAndTheSignedInMark) {
    UsersHarness harness;
    // The second argument names the account that logs in automatically. That is why kim's row
    // offers to disable automatic login and lee's row offers to enable it.
    set_device_users(three_accounts(), "kim");
    harness.fixture.rebuild_pane();
    harness.fixture.settle();
    EXPECT_TRUE(harness.shows_text("Dana Reyes"));
    // Rows put the user name, the uid and any marks on one line, split by a middle dot; only the
    // signed-in account gets the trailing mark.
    EXPECT_TRUE(harness.shows_text("dana \u00b7 UID 1000 \u00b7 signed in"));
    EXPECT_TRUE(harness.shows_text("lee \u00b7 UID 1001"));
    EXPECT_TRUE(harness.shows_text("kim \u00b7 UID 1002"));
    EXPECT_TRUE(harness.shows_text("Administrator"));
    EXPECT_TRUE(harness.shows_text("Standard"));
    // The signed-in row has no buttons.
    EXPECT_EQ(harness.label_of("settings.users.role.dana"), "");
    // label_of answers an empty string when no node has that id, so these checks prove the buttons
    // are absent, not merely blank.
    EXPECT_EQ(harness.label_of("settings.users.remove.dana"), "");
    // Each role button offers the opposite of the held role: lee is an administrator, kim is
    // standard.
    EXPECT_EQ(harness.label_of("settings.users.role.lee"), "Make standard");
    EXPECT_EQ(harness.label_of("settings.users.role.kim"), "Make administrator");
    EXPECT_EQ(harness.label_of("settings.users.autologin.lee"), "Enable automatic login");
    EXPECT_EQ(harness.label_of("settings.users.autologin.kim"), "Disable automatic login");
    EXPECT_EQ(harness.label_of("settings.users.add"), "Add user");
}

// With no signed-in user, no row is spared its buttons, and dana, an administrator, is offered the
// standard role.
TEST(UsersPage, WithoutUserEveryRowHasItsButtons) {
    UsersHarness harness(nullptr);
    EXPECT_FALSE(harness.shows_text("dana \u00b7 UID 1000 \u00b7 signed in"));
    EXPECT_EQ(harness.label_of("settings.users.role.dana"), "Make standard");
    // The ellipsis marks that Remove only opens a confirmation step; it deletes nothing yet.
    EXPECT_EQ(harness.label_of("settings.users.remove.dana"), "Remove\u2026");
}

// An empty accounts array is a readable list with nothing in it, which is the one case where the
// page says there are none.
TEST(UsersPage, NoAccountsSaySo) {
    UsersHarness harness;
    set_device_users(mirn::sim_device::Json::array());
    harness.fixture.rebuild_pane();
    harness.fixture.settle();
    EXPECT_TRUE(harness.shows_text("No regular login accounts found on this device."));
}

// Accounts nobody could list are not shown as no accounts: the card says why they are missing.
TEST(UsersPage, AccountsThatCouldNotBeListedAreNotShownAsNone) {
    UsersHarness harness;
    (void)mirn::sim_device::update([](mirn::sim_device::Json& doc) {
        // The accounts entry is a string where a list is expected, so reading it fails instead of
        // yielding zero accounts.
        doc["users"] = {{"accounts", "not a list"}, {"automatic_login", nullptr}};
        return true;
    });
    harness.fixture.rebuild_pane();
    harness.fixture.settle();
    EXPECT_FALSE(harness.shows_text("No regular login accounts found on this device."));
    bool said = false;
    // Only the prefix is checked, because the reason after the colon comes from the reader and is
    // not fixed by this test.
    for (const std::string& text : page_texts(harness.fixture.pane())) {
        said = said || text.starts_with("Login accounts could not be read: ");
    }
    EXPECT_TRUE(said);
    // The frame is saved so the unread card can be looked at; nothing here checks it.
    harness.fixture.save_frame("users-page-accounts-unread");
}

// A device of many accounts: the page builds the rows near the window only, and every account
// is reached all the same, by its controls' ids and by the keyboard, one key at a time or many
// keys at once.
TEST(UsersPage, EveryAccountOfALongListIsReachedWhileOnlyThoseInViewAreBuilt) {
    // 300 accounts is far more than the window can hold, so most rows must stay unbuilt.
    constexpr int kAccounts = 300;
    UsersHarness harness("dana", true, /*scrolled=*/true);
    mirn::sim_device::Json accounts = mirn::sim_device::Json::array();
    // dana stays first and signed in; the others get uids 1001 to 1299 and are all standard.
    accounts.push_back(account("dana", "Dana Reyes", 1000, true));
    for (int i = 1; i < kAccounts; ++i) {
        const std::string name = "user" + std::to_string(i);
        accounts.push_back(account(name, "Person " + std::to_string(i), 1000 + i, false));
    }
    set_device_users(accounts);
    harness.fixture.rebuild_pane();
    harness.fixture.settle();
    // The pane's state holds every account even though few rows are built.
    ASSERT_EQ(harness.state().users.size(), std::size_t{kAccounts});
    // Fewer than 60 built role buttons among 300 accounts shows rows are built near the window
    // only.
    EXPECT_LT(built_with_prefix(harness.fixture, "settings.users.role."), std::size_t{60});

    // Each pass tabs forward from user1's role button, first one key per turn and then all keys at
    // once.
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "keys together" : "a key a turn");
        // Three buttons a row: role, automatic login, remove.
        const std::vector<std::string> passed =
            tab_from(harness.fixture, "settings.users.role.user1", 3 * 60, together);
        ASSERT_FALSE(passed.empty()) << "the first control took no focus";
        // Every role button from user2 to user60 must have held focus, even though those rows were
        // unbuilt when tabbing began.
        for (int i = 2; i <= 60; ++i) {
            const std::string role = "settings.users.role.user" + std::to_string(i);
            EXPECT_NE(std::ranges::find(passed, role), passed.end()) << role;
        }
        // Rebuilding puts focus and scroll back where they started, so the second pass starts like
        // the first.
        harness.fixture.rebuild_pane();
        harness.fixture.settle();
    }

    // user290 is far outside the window, yet activating it by id still reaches its row and
    // completes.
    EXPECT_EQ(harness.fixture.activate("settings.users.role.user290", "click").state,
              mirn::ui::host::OutcomeState::Completed);
    harness.fixture.settle();
    // user290 was standard, so the press asks the backend to make it an administrator.
    EXPECT_NE(std::ranges::find(harness.backend->calls, "role user290 admin"),
              harness.backend->calls.end());
    // After the activation the row is built, since it is now the one in use.
    EXPECT_TRUE(harness.has_node("settings.users.role.user290"));
}

TEST(UsersPage, IdentityRowsFollowActivityAndProtection) {
    // One identity card case: the expected line, and whether the Use, Remove… and Protect now
    // buttons are shown.
    struct Case {
        const char* name;
        MadeIdentity identity;
        std::string line;
        bool use;
        bool remove;
        bool protect;
    };
    const Case cases[] = {
        {"active, sealed",
         {.id = "home",
          .label = "Home",
          .first_key_byte = 0xab,
          .threshold = 2,
          .shares = 3,
          .active = true,
          .protection = 0},
         "home \u00b7 key abacadae\u2026 \u00b7 2-of-3 \u00b7 Secret Service + app-scoped signing "
         "broker",
         false,
         false,
         false},
        {"available, migration",
         {.id = "old",
          .label = "",
          .first_key_byte = 1,
          .threshold = 1,
          .shares = 1,
          .protection = 3},
         "old \u00b7 key 01020304\u2026 \u00b7 1-of-1 \u00b7 Migration required",
         true,
         true,
         true},
        {"active, migration",
         {.id = "mine", .first_key_byte = 0, .active = true, .protection = 3},
         "mine \u00b7 key 00010203\u2026 \u00b7 2-of-3 \u00b7 Migration required",
         false,
         false,
         true},
        {"hardware",
         {.id = "hw", .first_key_byte = 16, .protection = 2},
         "hw \u00b7 key 10111213\u2026 \u00b7 2-of-3 \u00b7 Hardware-backed + app-scoped signing "
         "broker",
         true,
         true,
         false},
        {"provider gone",
         {.id = "gone", .first_key_byte = 16, .protection = 4},
         "gone \u00b7 key 10111213\u2026 \u00b7 2-of-3 \u00b7 Protection provider unavailable",
         true,
         true,
         false},
    };
    // Each case gets a fresh harness, so cards from earlier cases cannot match.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UsersHarness harness;
        harness.identities({c.identity});
        const std::string& id = c.identity.id;
        EXPECT_TRUE(harness.shows_text(c.line));
        // An empty label falls back to the id as the card's title.
        EXPECT_TRUE(harness.shows_text(c.identity.label.empty() ? id : c.identity.label));
        EXPECT_TRUE(harness.shows_text(c.identity.active ? "Active" : "Available"));
        // Active identities get neither Use nor Remove…; only the migration cases get Protect now.
        EXPECT_EQ(harness.label_of("settings.users.identity.activate." + id), c.use ? "Use" : "");
        EXPECT_EQ(harness.label_of("settings.users.identity.remove." + id),
                  c.remove ? "Remove\u2026" : "");
        EXPECT_EQ(harness.label_of("settings.users.identity.protect." + id),
                  c.protect ? "Protect now" : "");
    }
}

// Each hint shows only while some identity uses the kind of protection it explains.
TEST(UsersPage, ProtectionHintsFollowTheKindsInUse) {
    const std::string file_hint =
        "This session is using the compatible private-file fallback for at least one identity. It "
        "is isolated from apps by the signing broker, but is not encrypted at rest. Install and "
        "unlock a freedesktop Secret Service to protect future identities in the desktop keyring.";
    const std::string hardware_hint =
        "Hardware-backed means the installed provider actually sealed this identity. The presence "
        "of a TPM alone is never treated as proof.";
    UsersHarness sealed;
    // Protection 0 alone brings neither hint.
    sealed.identities({{.id = "a", .protection = 0}});
    EXPECT_FALSE(sealed.shows_text(file_hint));
    EXPECT_FALSE(sealed.shows_text(hardware_hint));

    UsersHarness mixed;
    // Protection 1 brings the file hint and protection 2 the hardware hint, and both show together
    // when both kinds are in use.
    mixed.identities({{.id = "a", .protection = 1}, {.id = "b", .protection = 2}});
    EXPECT_TRUE(mixed.shows_text(file_hint));
    EXPECT_TRUE(mixed.shows_text(hardware_hint));
}

TEST(UsersPage, EachBadgeWordHasItsOneColour) {
    UsersHarness harness;
    set_device_users(three_accounts(), "lee");
    harness.identities({{.id = "home", .active = true}, {.id = "old", .protection = 3}});
    // Only words drawn in their badge colour count as seen, so a badge in the wrong colour fails
    // here.
    const std::vector<std::string> seen = badges_in_their_colours(harness.fixture.pane());
    for (const char* word : {"Administrator", "Standard", "Active", "Available"}) {
        EXPECT_TRUE(std::ranges::find(seen, word) != seen.end()) << word;
    }
    // save_frame returns the path of the written image, which must exist afterwards.
    EXPECT_TRUE(std::filesystem::exists(harness.fixture.save_frame("users_page_badges")));
}

TEST(UsersPage, TheFormOpenWithThreeAccountsAndTwoIdentitiesIsSavedForALook) {
    UsersHarness harness;
    set_device_users(three_accounts(), "lee");
    // Two identities, one active and sealed and one 1-of-1 needing migration, so both badge kinds
    // and the Protect now button are on the frame.
    harness.identities({{.id = "home-7f3a",
                         .label = "Dana at home",
                         .first_key_byte = 0x9c,
                         .active = true,
                         .protection = 0},
                        {.id = "laptop-2019",
                         .label = "Old laptop",
                         .first_key_byte = 0x41,
                         .threshold = 1,
                         .shares = 1,
                         .protection = 3}});
    harness.press("settings.users.add");
    // Pressing Remove… with the form open also puts kim's confirmation buttons into the frame.
    harness.press("settings.users.remove.kim");
    harness.fixture.activate("users.form.full_name", "set-value", "Ana Diaz");
    harness.fixture.activate("users.form.username", "set-value", "ana");
    harness.fixture.activate("users.form.password", "set-value", "secret pass");
    harness.fixture.settle();
    EXPECT_TRUE(harness.has_node("users.form.password"));
    EXPECT_TRUE(harness.has_node("settings.users.save"));
    // The password field's accessible label must never carry the typed text.
    EXPECT_EQ(harness.label_of("users.form.password").find("secret"), std::string::npos);
    const auto frame = harness.fixture.save_frame("users_page_form");
    EXPECT_TRUE(std::filesystem::exists(frame));
}

}  // namespace
}  // namespace settings::testing
