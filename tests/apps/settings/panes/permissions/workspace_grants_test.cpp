/*
 * Checks how access overrides become rows of the privacy page. grant_entry maps one override to an
 * application id and a row, workspace_grants groups the rows of an access state by workspace and
 * then by application, and grants_summary and workspace_title supply the headings. app_grant
 * builds the common case, a Grant to an application principal, and the cases change one field to
 * reach the others. An access state with no document or a failed parse gives no list, while a
 * document without grants gives an empty one.
 */
#include "panes/permissions/workspace_grants.hpp"

#include <gtest/gtest.h>

namespace settings::panes::permissions {
namespace {

namespace caps = mirn::collab_types::caps;

// The defaults Read and Never show as read-only and Always.
caps::CapOverride app_grant(std::string app, caps::Scope scope, caps::Verb verb = caps::Verb::Read,
                            caps::Expiry expiry = caps::expiry::Never{}) {
    caps::CapOverride grant;
    grant.subject = caps::subject::Principal{caps::principal::App{std::move(app)}};
    grant.scope = std::move(scope);
    grant.effect = caps::Effect::Grant;
    grant.verb = verb;
    grant.expiry = std::move(expiry);
    return grant;
}

TEST(WorkspaceGrants, WhatAGrantShows) {
    struct Case {
        const char* name;
        caps::CapOverride grant;
        std::optional<GrantEntry> entry;
    };
    using C = GrantCategory;
    caps::CapOverride to_person = app_grant("a", caps::scope::FsPath{"/x"});
    to_person.subject = caps::subject::Principal{caps::principal::Person{"dana"}};
    caps::CapOverride to_role = app_grant("a", caps::scope::FsPath{"/x"});
    to_role.subject = caps::subject::Role{mirn::collab_types::role::Role::Editor};
    caps::CapOverride restriction = app_grant("a", caps::scope::FsPath{"/x"});
    restriction.effect = caps::Effect::Restrict;
    // In these cases Read, Comment and Invite show as read-only, while Write and Admin show as
    // read & write. EndOfSession shows as Until log out, AfterUse as Once, and any AtUnix time as
    // Temporary. A printer device, a Workspace scope, a person, a role and a Restrict effect give
    // no row.
    const Case cases[] = {
        {"files to read", app_grant("a", caps::scope::FsPath{"/home/dana/Photos"}),
         GrantEntry{"/home/dana/Photos  ·  read-only", "Files", "Always", C::files}},
        {"files to comment", app_grant("a", caps::scope::FsPath{"/d"}, caps::Verb::Comment),
         GrantEntry{"/d  ·  read-only", "Files", "Always", C::files}},
        {"files to invite", app_grant("a", caps::scope::FsPath{"/d"}, caps::Verb::Invite),
         GrantEntry{"/d  ·  read-only", "Files", "Always", C::files}},
        {"files to write", app_grant("a", caps::scope::FsPath{"/d"}, caps::Verb::Write),
         GrantEntry{"/d  ·  read & write", "Files", "Always", C::files}},
        {"files to administer", app_grant("a", caps::scope::FsPath{"/d"}, caps::Verb::Admin),
         GrantEntry{"/d  ·  read & write", "Files", "Always", C::files}},
        {"camera", app_grant("a", caps::scope::Device{"camera"}),
         GrantEntry{"Capture video", "Camera", "Always", C::camera}},
        {"microphone until log out",
         app_grant("a", caps::scope::Device{"microphone"}, caps::Verb::Read,
                   caps::expiry::EndOfSession{}),
         GrantEntry{"Capture audio", "Microphone", "Until log out", C::microphone}},
        {"screen sharing once",
         app_grant("a", caps::scope::Device{"screencast"}, caps::Verb::Read,
                   caps::expiry::AfterUse{}),
         GrantEntry{"Stream this workspace", "Screen sharing", "Once", C::screen_sharing}},
        // Whether its time has passed or not.
        {"remote control with a past time",
         app_grant("a", caps::scope::Device{"remote-desktop"}, caps::Verb::Read,
                   caps::expiry::AtUnix{1}),
         GrantEntry{"Inject pointer & keyboard", "Remote control", "Temporary", C::remote_control}},
        {"any host", app_grant("a", caps::scope::NetHost{"*"}),
         GrantEntry{"Any host", "Network", "Always", C::network}},
        {"one host", app_grant("a", caps::scope::NetHost{"api.example.org"}),
         GrantEntry{"api.example.org", "Network", "Always", C::network}},
        {"another device class", app_grant("a", caps::scope::Device{"printer"}), std::nullopt},
        {"another scope", app_grant("a", caps::scope::Workspace{}), std::nullopt},
        {"granted to a person", to_person, std::nullopt},
        {"granted to a role", to_role, std::nullopt},
        {"a restriction", restriction, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto entry = grant_entry(c.grant);
        // The application id comes back alongside the row; here it is always a.
        ASSERT_EQ(entry.has_value(), c.entry.has_value()) << c.name;
        if (entry) {
            EXPECT_EQ(entry->first, "a") << c.name;
            EXPECT_EQ(entry->second, *c.entry) << c.name;
        }
    }
}

TEST(WorkspaceGrants, GroupedByWorkspaceThenApplication) {
    mirn::collab_types::TreeView tree;
    // Studio mixes two applications out of identifier order, plus a printer grant that gives no
    // row. Editor is left with one row and Zed with two, in record order: network, then camera.
    tree.workspaces.push_back(mirn::collab_types::WsView{
        "Studio",
        {app_grant("org.example.Zed", caps::scope::NetHost{"*"}),
         app_grant("org.example.Editor", caps::scope::FsPath{"/a"}),
         app_grant("org.example.Zed", caps::scope::Device{"camera"}),
         app_grant("org.example.Editor", caps::scope::Device{"printer"})}});
    // A workspace whose only grant gives no row is dropped, which is why two of the three
    // workspaces remain.
    tree.workspaces.push_back(mirn::collab_types::WsView{
        "Only skipped", {app_grant("x", caps::scope::Device{"printer"})}});
    // A blank name does not drop its workspace; workspace_title later supplies a heading for it.
    tree.workspaces.push_back(mirn::collab_types::WsView{
        "   ", {app_grant("org.example.Zed", caps::scope::NetHost{"h"})}});

    const auto shown = workspace_grants(mirn::collab_types::AccessState(tree));
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(shown->size(), 2U);
    const WorkspaceGrants& studio = (*shown)[0];
    EXPECT_EQ(studio.name, "Studio");
    ASSERT_EQ(studio.apps.size(), 2U);
    EXPECT_EQ(studio.apps[0].app_id, "org.example.Editor");
    EXPECT_EQ(studio.apps[0].grants.size(), 1U);
    EXPECT_EQ(studio.apps[1].app_id, "org.example.Zed");
    ASSERT_EQ(studio.apps[1].grants.size(), 2U);
    EXPECT_EQ(studio.apps[1].grants[0].category, GrantCategory::network);
    EXPECT_EQ(studio.apps[1].grants[1].category, GrantCategory::camera);
    // The same application in another workspace is listed there too.
    EXPECT_EQ((*shown)[1].apps[0].app_id, "org.example.Zed");

    // Three rows in Studio plus one in the blank workspace make 4; with a single grant and a
    // single workspace, both words are singular.
    EXPECT_EQ(grants_summary(*shown), "4 grants across 2 workspaces");
    // A default GrantEntry still counts as one grant.
    EXPECT_EQ(grants_summary({WorkspaceGrants{"w", {AppGrants{"a", {GrantEntry{}}}}}}),
              "1 grant across 1 workspace");

    // Empty or all-space names fall back to Workspace, and any other name is kept exactly as
    // given, spaces included.
    EXPECT_EQ(workspace_title("   "), "Workspace");
    EXPECT_EQ(workspace_title(""), "Workspace");
    EXPECT_EQ(workspace_title(" Home "), " Home ");
}

TEST(WorkspaceGrants, NoDocumentAndBrokenDocumentAreUnavailableButNoGrantsIsAnAnswer) {
    EXPECT_EQ(workspace_grants(mirn::collab_types::NoAccessDocument{}), std::nullopt);
    EXPECT_EQ(workspace_grants(mirn::collab_types::AccessParseFailure{"broken"}), std::nullopt);
    // A workspace with no grants gives an engaged but empty list, which is an answer and not the
    // unavailable case.
    const auto empty =
        workspace_grants(mirn::collab_types::TreeView{{mirn::collab_types::WsView{"w", {}}}});
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace settings::panes::permissions
