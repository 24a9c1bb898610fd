// What External Accounts offers to automation: the add actions, one item per cached account with
// its five actions, and the binding of a page button.

#include "panes/external_accounts/accounts_catalogue.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "accounts/account_files.hpp"
#include "resources/resource_tree.hpp"

namespace settings::testing {
namespace {

namespace ma = mirn::actions;
using panes::external_accounts::accounts_catalogue;
using panes::external_accounts::external_account_action_binding;

// Collects a resource's action ids in the order the resource holds them, so a test checks the
// order as well as the set.
std::vector<std::string> ids_of(const ma::Resource& resource) {
    std::vector<std::string> ids;
    for (const auto& action : resource.actions()) ids.push_back(action.id());
    return ids;
}

::mirn::account_store::Account account(std::string id, std::string type, std::string name) {
    // Builds a record with new_account's defaults and sets only its display name; an empty name
    // makes the catalogue label the item by its id.
    auto made =
        settings::accounts::new_account(::mirn::account_store::AccountId(std::move(id)),
                                        ::mirn::account_store::AccountTypeId(std::move(type)));
    made.display_name = std::move(name);
    return made;
}

// Actions come as the four add actions, then save and cancel for the form and then for signing in
// again. Each cached account then becomes a child, in store order, with five actions.
TEST(AccountsCatalogue, AddActionsThenOneItemPerAccount) {
    const std::vector<::mirn::account_store::Account> accounts = {
        account("kim@example.com", "email", "Kim"), account("caldav-1", "caldav", "")};
    mirn::collab::Document document;
    const Preferences prefs;
    ma::Resource resource("settings.section:external_accounts", "settings.accounts",
                          "External Accounts");
    accounts_catalogue(resource, actions::CatalogueInputs{document, prefs, accounts});
    EXPECT_EQ(ids_of(resource),
              (std::vector<std::string>{"add-mail", "add-caldav", "add-webdav", "add-nextcloud",
                                        "save-form", "cancel-form", "save-reauthentication",
                                        "cancel-reauthentication"}));
    // Saving is an effect, while cancelling and adding are navigation.
    EXPECT_EQ(resource.find_action("save-form")->kind(), ma::OperationKind::Effect);
    EXPECT_EQ(resource.find_action("cancel-reauthentication")->kind(),
              ma::OperationKind::Navigation);
    EXPECT_EQ(resource.find_action("add-caldav")->label(), "Add calendar account");
    EXPECT_EQ(resource.find_action("add-mail")->kind(), ma::OperationKind::Navigation);

    ASSERT_EQ(resource.children().size(), 2U);
    const ma::Resource& mail = resource.children()[0];
    EXPECT_EQ(mail.id(), "settings.account:kim@example.com");
    EXPECT_EQ(mail.kind(), "settings.external-account");
    EXPECT_EQ(mail.label(), "Kim");
    EXPECT_EQ(ids_of(mail),
              (std::vector<std::string>{"open", "edit", "reauthenticate", "test", "remove"}));
    // The test action's label depends on the account type: an email account checks its server, and
    // a CalDAV one verifies sign-in.
    EXPECT_EQ(mail.find_action("test")->label(), "Check server reachability");
    EXPECT_EQ(mail.find_action("test")->kind(), ma::OperationKind::Effect);
    EXPECT_TRUE(mail.find_action("test")->contract().has_value());
    // Remove is marked destructive and carries no contract, unlike test.
    EXPECT_TRUE(mail.find_action("remove")->is_destructive());
    EXPECT_FALSE(mail.find_action("remove")->contract().has_value());
    const ma::Resource& dav = resource.children()[1];
    // With no display name, the label falls back to the account id.
    EXPECT_EQ(dav.label(), "caldav-1");
    EXPECT_EQ(dav.find_action("test")->label(), "Verify sign-in");
}

// 300 accounts give 256 children: the catalogue stops at 256 items, and the rest are not offered.
TEST(AccountsCatalogue, AtMost256Items) {
    std::vector<::mirn::account_store::Account> accounts;
    for (int i = 0; i < 300; ++i) accounts.push_back(account("a" + std::to_string(i), "email", ""));
    mirn::collab::Document document;
    const Preferences prefs;
    ma::Resource resource("settings.section:external_accounts", "settings.accounts", "x");
    accounts_catalogue(resource, actions::CatalogueInputs{document, prefs, accounts});
    EXPECT_EQ(resource.children().size(), 256U);
}

// A binding built for one action keeps the resource and action ids and the destructive flag, and
// turns a Unit argument into an invocation.
TEST(AccountsCatalogue, ABindingCarriesItsActionOnAOneActionResource) {
    const auto binding = external_account_action_binding(
        "settings.account:x", "X", "remove", "Remove", ma::OperationKind::Effect,
        actions::account::Remove{"x"}, true);
    ASSERT_TRUE(binding.has_value());
    EXPECT_EQ(binding->resource, "settings.account:x");
    EXPECT_EQ(binding->action, "remove");
    EXPECT_TRUE(binding->spec.is_destructive());
    EXPECT_TRUE(binding->to_invocation(ma::Unit{}).has_value());
}

}  // namespace
}  // namespace settings::testing
