// What the Users section offers to automation: an item per account but the signed-in one, with
// its four actions in order, labelled from the account's marks.

#include "panes/users/users_catalogue.hpp"

#include <gtest/gtest.h>

#include "payloads/operation_commands.hpp"
#include "resources/resource_tree.hpp"
#include "sidebar/section.hpp"

namespace settings::testing {
namespace {

using panes::users::LocalUser;

// Collects a resource's action ids in the order the catalogue added them.
std::vector<std::string> action_ids(const mirn::actions::Resource& resource) {
    std::vector<std::string> ids;
    for (const auto& action : resource.actions()) ids.push_back(action.id());
    return ids;
}

std::vector<std::string> action_labels(const mirn::actions::Resource& resource) {
    std::vector<std::string> labels;
    for (const auto& action : resource.actions()) labels.push_back(action.label());
    return labels;
}

// dana carries the current mark and is left out, so only lee and kim remain, in input order. Each
// label names the change away from the current mark. lee is administrator with automatic login, so
// lee gets "Make standard user" and "Disable automatic login"; kim has neither mark, so kim gets
// the opposites.
TEST(UsersCatalogue, AnItemPerAccountButTheSignedInOne) {
    const std::vector<LocalUser> users = {
        {"dana", "Dana Reyes", 1000, true, true, false},
        {"lee", "Lee Park", 1001, true, false, true},
        {"kim", "Kim Ito", 1002, false, false, false},
    };
    // The Users section's open resource is the parent, and add_users_catalogue appends one child
    // per offered account.
    mirn::actions::Resource resource = actions::section_open_resource(Section::Users);
    panes::users::add_users_catalogue(resource, users);
    ASSERT_EQ(resource.children().size(), 2U);
    const auto& lee = resource.children()[0];
    EXPECT_EQ(lee.id(), "settings.user:lee");
    EXPECT_EQ(lee.kind(), "settings.user");
    EXPECT_EQ(lee.label(), "Lee Park");
    EXPECT_EQ(action_ids(lee), (std::vector<std::string>{"set-admin", "set-autologin",
                                                         "remove-keep-files", "remove-files"}));
    EXPECT_EQ(action_labels(lee),
              (std::vector<std::string>{"Make standard user", "Disable automatic login",
                                        "Remove account, keep files", "Remove account and files"}));
    const auto& kim = resource.children()[1];
    EXPECT_EQ(action_labels(kim)[0], "Make administrator");
    EXPECT_EQ(action_labels(kim)[1], "Enable automatic login");
    // Every one of kim's four actions, the two removals included, is an Effect that is not marked
    // destructive and carries the same contract tags.
    for (const auto& action : kim.actions()) {
        SCOPED_TRACE(action.id());
        EXPECT_EQ(action.kind(), mirn::actions::OperationKind::Effect);
        EXPECT_FALSE(action.is_destructive());
        ASSERT_TRUE(action.contract().has_value());
        EXPECT_EQ(action.contract()->tags,
                  (std::vector<std::string>{"device-local", "users", "live-account"}));
    }
}

// What the page does not offer, automation is not offered either: no change to an account the
// service cannot look up, and no automatic-login change where the mark was not read.
TEST(UsersCatalogue, AnAccountsUnreadStateOffersNothingBuiltOnIt) {
    // lee's unread automatic-login mark drops only set-autologin. sam, unknown to the service, is
    // still listed as an item but has no actions at all.
    const std::vector<LocalUser> users = {
        {.username = "lee", .full_name = "Lee Park", .uid = 1001, .automatic_login_unread = true},
        {.username = "sam",
         .full_name = "Sam Ode",
         .uid = 1003,
         .unknown_to_service = true,
         .automatic_login_unread = true},
    };
    mirn::actions::Resource resource = actions::section_open_resource(Section::Users);
    panes::users::add_users_catalogue(resource, users);
    ASSERT_EQ(resource.children().size(), 2U);
    EXPECT_EQ(action_ids(resource.children()[0]),
              (std::vector<std::string>{"set-admin", "remove-keep-files", "remove-files"}));
    EXPECT_EQ(resource.children()[1].id(), "settings.user:sam");
    EXPECT_TRUE(resource.children()[1].actions().empty());
}

TEST(UsersCatalogue, ThePayloadsAskForTheOppositeOfTheMarks) {
    // lee is administrator and has automatic login, so the payloads ask for admin false and
    // enabled false; the two removals differ only in remove_files.
    const std::vector<LocalUser> users = {{"lee", "Lee Park", 1001, true, false, true}};
    mirn::actions::Resource resource = actions::section_open_resource(Section::Users);
    panes::users::add_users_catalogue(resource, users);
    const auto& lee = resource.children().at(0);
    const std::vector<std::string> payloads = {
        R"({"SetAdmin":{"username":"lee","admin":false}})",
        R"({"SetAutologin":{"username":"lee","enabled":false}})",
        R"({"Remove":{"username":"lee","remove_files":false}})",
        R"({"Remove":{"username":"lee","remove_files":true}})",
    };
    for (std::size_t n = 0; n < payloads.size(); ++n) {
        SCOPED_TRACE(payloads[n]);
        // Each action is built from an empty JSON object, and the string comparison fixes the
        // payload's key order and spacing exactly.
        auto encoded = lee.actions()[n].build_json(std::string_view("{}"));
        ASSERT_TRUE(encoded);
        EXPECT_EQ(encoded->operation, actions::command::kUserOperation);
        EXPECT_EQ(encoded->payload, payloads[n]);
    }
}

TEST(UsersCatalogue, AtMostTheFirst256EntriesAreLookedAt) {
    std::vector<LocalUser> users;
    for (std::uint32_t n = 0; n < 300; ++n) {
        // Only u3 is marked current, since that field is n == 3.
        users.push_back({"u" + std::to_string(n), "User", 1000 + n, false, n == 3, false});
    }
    mirn::actions::Resource resource = actions::section_open_resource(Section::Users);
    panes::users::add_users_catalogue(resource, users);
    // Of the first 256 entries, u0 to u255, u3 is left out as the signed-in one. That gives 255
    // items ending with u255, and u256 to u299 are never looked at.
    ASSERT_EQ(resource.children().size(), 255U);
    EXPECT_EQ(resource.children().back().id(), "settings.user:u255");
}

}  // namespace
}  // namespace settings::testing
