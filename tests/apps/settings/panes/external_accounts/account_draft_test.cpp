// The account form's draft: the checks in their order and texts, the ids of new accounts, the
// merged config, the provider presets, and which credential a draft carries.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "accounts/account_files.hpp"
#include "accounts/mutation_journal.hpp"
#include "json/json.hpp"
#include "panes/external_accounts/account_draft.hpp"
#include "support/accounts_testing.hpp"

namespace settings::testing {
namespace {

using ::mirn::account_store::AccountId;
using panes::external_accounts::apply_provider_presets;
using panes::external_accounts::build_account_draft;
using panes::external_accounts::DraftInputs;
using settings::accounts::AccountConfig;
using settings::accounts::AccountKind;

// Each test gets its own temporary directory, with the accounts folder under it passed as dir to
// every draft build and store call.
class AccountDraft : public ::testing::Test {
  protected:
    ::mirn::account_store::testing::TempDir temp;
    ::mirn::account_store::testing::MemoryKeys keys;
    settings::accounts::DirOverride dir = temp.path() / "accounts";

    // The password defaults to "pw" so a case only fails on the field it sets to something wrong.
    static DraftInputs mail(std::string name, std::string address, std::string password = "pw") {
        DraftInputs in;
        in.kind = AccountKind::mail;
        in.display_name = std::move(name);
        in.identity = std::move(address);
        in.password = mirn::secret::SecretString(password);
        return in;
    }
    static DraftInputs dav(AccountKind kind, std::string url, std::string password = "pw") {
        DraftInputs in;
        in.kind = kind;
        in.display_name = "Team";
        in.identity = "kim";
        in.server_url = std::move(url);
        in.password = mirn::secret::SecretString(password);
        return in;
    }
    // Loads, upserts and saves the store, so a second call with the same id replaces the earlier
    // account rather than adding one.
    void store(::mirn::account_store::Account account) {
        auto stored = settings::accounts::load_account_store(dir);
        stored.upsert(std::move(account));
        ASSERT_TRUE(settings::accounts::save_account_store(dir, stored).has_value());
    }
    // Folds the result into one string, "(draft)" on success or the error text, so the cases below
    // can compare a single value.
    std::string failure(const DraftInputs& in) {
        auto draft = build_account_draft(dir, in);
        return draft ? std::string("(draft)") : draft.error();
    }
    // Gives "(none)" when the key is missing or its value is not a string, so a wrong type and a
    // missing key both show up as the same mismatch.
    static std::string text(const mirn::json::Value& config, std::string_view key) {
        const auto* value = config.find(key);
        return value != nullptr && value->as_string() != nullptr ? *value->as_string() : "(none)";
    }
};

TEST_F(AccountDraft, RefusesInTheOrderOfItsChecks) {
    struct Case {
        const char* name;
        DraftInputs inputs;
        std::string failure;
    };
    // A password of spaces counts as missing here, although a password that is given is kept
    // untrimmed (see APasswordIsKeptExactlyAsTyped).
    DraftInputs no_password = mail("Me", "me@example.com", "   ");
    DraftInputs dav_no_user = dav(AccountKind::caldav, "https://dav.example.com");
    dav_no_user.identity = " ";
    // Each case breaks one field and keeps the rest valid, so the failure text pins down which
    // check ran; a display name of spaces fails before the address is looked at.
    const Case cases[] = {
        {"display name of spaces", mail("   ", "me@example.com"), "enter a display name"},
        {"no address", mail("Me", " "), "enter an email address"},
        {"no user name", std::move(dav_no_user), "enter a username"},
        {"address with an inner space", mail("Me", "me @example.com"),
         "enter a valid email address"},
        {"address with a no-break space", mail("Me", "me\u00a0x@example.com"),
         "enter a valid email address"},
        {"address without @", mail("Me", "me.example.com"), "enter a valid email address"},
        {"empty URL", dav(AccountKind::caldav, ""), "enter a valid server URL"},
        {"relative URL", dav(AccountKind::webdav, "dav/files"), "enter a valid server URL"},
        {"http elsewhere", dav(AccountKind::caldav, "http://dav.example.com/dav"),
         "use an HTTPS server URL (localhost HTTP is allowed in development)"},
        {"user in URL", dav(AccountKind::nextcloud, "https://kim@cloud.example.com"),
         "remove credentials from the server URL"},
        {"user and password in URL", dav(AccountKind::webdav, "https://kim:pw@f.example.com/"),
         "remove credentials from the server URL"},
        {"new account without password", std::move(no_password),
         "enter a password or app password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(c.inputs), c.failure);
    }
}

// A credential never travels without TLS, to this device neither: only https is taken.
TEST_F(AccountDraft, OnlyHttpsIsTaken) {
    struct Case {
        const char* url;
        bool taken;
    };
    // HTTPS to a loopback address is taken, while plain HTTP is refused even for localhost in any
    // letter case or IPv6 loopback, despite the message's mention of development.
    const Case cases[] = {
        {"https://dav.example.com/dav", true},
        {"https://127.0.0.1:8443/dav", true},
        {"http://127.0.0.1/dav", false},
        {"http://[::1]:5232/dav", false},
        {"http://localhost/dav", false},
        {"http://LocalHost:5232/dav", false},
        {"http://dav.example.com/dav", false},
        {"ftp://127.0.0.1/dav", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure(dav(AccountKind::webdav, c.url)),
                  c.taken ? std::string("(draft)")
                          : std::string("use an HTTPS server URL (localhost HTTP is allowed in "
                                        "development)"))
            << c.url;
    }
}

TEST_F(AccountDraft, NewMailTakesTheLowerCasedAddressAsIdAndFillsServersFromTheDomain) {
    // The name and address are trimmed; the id takes the lower-cased address while the stored
    // email and username keep the letters as typed.
    const auto draft = build_account_draft(dir, mail(" Kim ", " Kim.Ito@Example.ORG "));
    ASSERT_TRUE(draft.has_value()) << draft.error();
    EXPECT_EQ(draft->account.id.as_str(), "kim.ito@example.org");
    EXPECT_EQ(draft->account.type_id.as_str(), "email");
    EXPECT_EQ(draft->account.display_name, "Kim");
    const auto config = mirn::json::read<AccountConfig>(mirn::json::write(draft->account.config));
    ASSERT_TRUE(config.has_value());
    // With no provider preset for example.org, the servers are imap. and smtp. plus the
    // lower-cased domain, on ports 993 and 465 with TLS.
    EXPECT_EQ(*config, (AccountConfig{.display_name = "Kim",
                                      .email = "Kim.Ito@Example.ORG",
                                      .imap_host = "imap.example.org",
                                      .imap_port = 993,
                                      .imap_tls = true,
                                      .smtp_host = "smtp.example.org",
                                      .smtp_port = 465,
                                      .smtp_tls = true,
                                      .username = "Kim.Ito@Example.ORG"}));
}

TEST_F(AccountDraft, AnAddressAlreadyStoredInOtherLettersIsRefused) {
    ASSERT_TRUE(build_account_draft(dir, mail("Me", "me@example.com")).has_value());
    store(settings::accounts::new_account(AccountId("me@example.com"),
                                          ::mirn::account_store::AccountTypeId("email")));
    EXPECT_EQ(failure(mail("Me", "ME@Example.com")), "this account is already configured");
}

TEST_F(AccountDraft, NewDavIdsAreKindAndUuidAndThePresetIdIsKept) {
    const auto first = build_account_draft(dir, dav(AccountKind::webdav, "https://f.example.com"));
    ASSERT_TRUE(first.has_value());
    const std::string& id = first->account.id.as_str();
    // The id is "webdav-" (7 characters) followed by a 36-character UUID text.
    ASSERT_EQ(id.size(), std::string("webdav-").size() + 36);
    EXPECT_EQ(id.substr(0, 7), "webdav-");
    // Index 14 of the UUID text holds the version digit, and 4 marks a random UUID.
    EXPECT_EQ(id[7 + 14], '4');
    const auto second = build_account_draft(dir, dav(AccountKind::webdav, "https://f.example.com"));
    EXPECT_NE(second->account.id, first->account.id);

    DraftInputs again = dav(AccountKind::webdav, "https://f.example.com");
    // A preset id is reused both as the account id and as the "id" key of the config instead of
    // drawing a new UUID.
    again.preset_id = id;
    const auto kept = build_account_draft(dir, again);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->account.id.as_str(), id);
    EXPECT_EQ(text(kept->account.config, "id"), id);
}

TEST_F(AccountDraft, TheServerUrlIsStoredTrimmedWithoutTrailingSlashes) {
    const auto draft =
        build_account_draft(dir, dav(AccountKind::caldav, "  https://Dav.Example.com/cal///  "));
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(text(draft->account.config, "server_url"), "https://Dav.Example.com/cal");
    EXPECT_EQ(text(draft->account.config, "username"), "kim");
    EXPECT_EQ(text(draft->account.config, "display_name"), "Team");
}

TEST_F(AccountDraft, APasswordIsKeptExactlyAsTyped) {
    const auto draft = build_account_draft(dir, dav(AccountKind::caldav, "https://d.example.com",
                                                    " secret with spaces "));
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->credential.view(), " secret with spaces ");
}

TEST_F(AccountDraft, EditingMergesItsKeysAndKeepsTheOthers) {
    auto account = settings::accounts::new_account(AccountId("webdav-1"),
                                                   ::mirn::account_store::AccountTypeId("webdav"));
    // These keys belong to the stored account; the edit must overwrite base_url and leave enabled
    // and tint as they were.
    account.config = mirn::json::Value(mirn::json::Value::Object{
        {"base_url", "https://old.example.com"}, {"enabled", false}, {"tint", 3}});
    store(account);
    {
        // Kept in its own block so the locked folder is released before the draft is built.
        auto folder = settings::accounts::AccountsFolder::resolve(dir)->lock();
        ASSERT_TRUE(settings::accounts::store_vault_secret(*folder, AccountId("webdav-1"),
                                                           mirn::secret::SecretString("saved"))
                        .has_value());
    }
    // An empty password while editing means the saved secret is used, and the trailing slash of
    // the URL is removed as for new accounts.
    DraftInputs in = dav(AccountKind::webdav, "https://new.example.com/", "");
    in.edit_id = "webdav-1";
    const auto draft = build_account_draft(dir, in);
    ASSERT_TRUE(draft.has_value()) << draft.error();
    // For a webdav account the URL goes under base_url and the display name under label.
    EXPECT_EQ(text(draft->account.config, "base_url"), "https://new.example.com");
    EXPECT_EQ(text(draft->account.config, "label"), "Team");
    EXPECT_EQ(text(draft->account.config, "id"), "webdav-1");
    EXPECT_EQ(*draft->account.config.find("enabled"), mirn::json::Value(false));
    EXPECT_EQ(*draft->account.config.find("tint"), mirn::json::Value(3));
    // Editing without retyping checks the saved secret again.
    EXPECT_EQ(draft->credential.view(), "saved");
}

// The three states are checked in turn against one edit id: no account, an account of another
// type, then the right type but no saved secret.
TEST_F(AccountDraft, EditingRefusesAMissingOrRetypedAccountOrOneWithoutCredential) {
    DraftInputs in = dav(AccountKind::caldav, "https://d.example.com", "");
    in.edit_id = "caldav-1";
    EXPECT_EQ(failure(in), "account no longer exists");
    store(settings::accounts::new_account(AccountId("caldav-1"),
                                          ::mirn::account_store::AccountTypeId("webdav")));
    EXPECT_EQ(failure(in), "account type changed; refresh Settings and try again");
    store(settings::accounts::new_account(AccountId("caldav-1"),
                                          ::mirn::account_store::AccountTypeId("caldav")));
    EXPECT_EQ(failure(in), "this account has no saved credential; enter one");
}

// A store that does not read is said as such: the account is not known to be gone, and the
// person is not told it is.
TEST_F(AccountDraft, EditingOverAStoreThatDoesNotReadSaysSoNotThatTheAccountIsGone) {
    store(settings::accounts::new_account(AccountId("caldav-1"),
                                          ::mirn::account_store::AccountTypeId("caldav")));
    // Overwrites the store file with text that does not parse, so loading fails at its first line.
    std::ofstream(temp.path() / "accounts" / "accounts.json", std::ios::trunc) << "{ not json";
    DraftInputs in = dav(AccountKind::caldav, "https://d.example.com", "");
    in.edit_id = "caldav-1";
    // Once, in words: the phrase is not said twice.
    EXPECT_EQ(failure(in), "the account store could not be read: its text is damaged at line 1");
}

TEST_F(AccountDraft, MailEditUsesTheAddressWhenNoLoginNameIsGiven) {
    store(settings::accounts::new_account(AccountId("me@example.com"),
                                          ::mirn::account_store::AccountTypeId("email")));
    DraftInputs in = mail("Me", "me@example.com");
    in.edit_id = "me@example.com";
    const auto draft = build_account_draft(dir, in);
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(text(draft->account.config, "username"), "me@example.com");
    EXPECT_EQ(text(draft->account.config, "email"), "me@example.com");
    in.login_name = " login ";
    // A given login name is trimmed and replaces the address as username.
    EXPECT_EQ(text(build_account_draft(dir, in)->account.config, "username"), "login");
}

// Each case starts with ports 143 and 25 to show presets fill host names only and never touch
// ports.
TEST(ProviderPresets, MatchWholeDomainsOnlyAndFillMissingNames) {
    struct Case {
        const char* email;
        bool matched;
        const char* imap;
        const char* smtp;
    };
    // GoogleMail is matched case-insensitively and gets the gmail hosts, while a subdomain such as
    // mail.gmail.com is not matched and falls back to imap. and smtp. plus the lower-cased domain.
    const Case cases[] = {
        {"kim@gmail.com", true, "imap.gmail.com", "smtp.gmail.com"},
        {"kim@GoogleMail.com", true, "imap.gmail.com", "smtp.gmail.com"},
        {"kim@hotmail.com", true, "outlook.office365.com", "smtp.office365.com"},
        {"kim@icloud.com", true, "imap.mail.me.com", "smtp.mail.me.com"},
        {"kim@ymail.com", true, "imap.mail.yahoo.com", "smtp.mail.yahoo.com"},
        {"kim@mail.gmail.com", false, "imap.mail.gmail.com", "smtp.mail.gmail.com"},
        {"kim@Example.NET", false, "imap.example.net", "smtp.example.net"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        AccountConfig config{.email = c.email, .imap_port = 143, .smtp_port = 25};
        EXPECT_EQ(apply_provider_presets(config), c.matched);
        EXPECT_EQ(config.imap_host, c.imap);
        EXPECT_EQ(config.smtp_host, c.smtp);
        EXPECT_EQ(config.username, c.email);
        // The display name and username are filled from the local part and the address when they
        // were empty, whether or not a preset matched.
        EXPECT_EQ(config.display_name, "kim");
        EXPECT_EQ(config.imap_port, 143);
        EXPECT_EQ(config.smtp_port, 25);
    }
    // An address without @ has no domain, so nothing is filled, the existing host is kept and the
    // call reports no match.
    AccountConfig without_at{.email = "nobody", .imap_host = "kept"};
    EXPECT_FALSE(apply_provider_presets(without_at));
    EXPECT_EQ(without_at.imap_host, "kept");
    EXPECT_EQ(without_at.username, "");
}

}  // namespace
}  // namespace settings::testing
