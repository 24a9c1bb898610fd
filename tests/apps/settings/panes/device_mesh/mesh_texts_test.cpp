/*
 * Checks the helpers that turn raw text and relay settings into what the device-mesh pane shows
 * and saves. A helper's message is cleaned and cut, a relay configuration is written as compact
 * JSON, role and workspace operations change a MeshState's relay bindings, and a state file's
 * entries are merged with the relay's bindings. Each test builds its input in place, and the last
 * one writes its state file under a private home.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "panes/device_mesh/mesh_policy.hpp"
#include "panes/device_mesh/mesh_state.hpp"
#include "panes/device_mesh/workspaces.hpp"
#include "support/private_home.hpp"

namespace settings::device_mesh {
namespace {

namespace relay = mirn_relay_protocol;

// Blank or empty text gives the fallback, and surrounding whitespace is trimmed. An invalid byte
// becomes a three-byte replacement sequence. The cut counts characters, not bytes: 600 'a' keep
// 512 bytes, while 600 two-byte characters keep 512 of them, which is 1024 bytes.
TEST(CommandMessage, TrimsReplacesAndCuts) {
    EXPECT_EQ(command_message(" \n\t ", "fallback"), "fallback");
    EXPECT_EQ(command_message("", "fallback"), "fallback");
    EXPECT_EQ(command_message("  declined \n", "x"), "declined");
    EXPECT_EQ(command_message("bad \xff byte", "x"), "bad \xef\xbf\xbd byte");
    const std::string long_text(600, 'a');
    EXPECT_EQ(command_message(long_text, "x").size(), 512U);
    std::string accents;
    for (int i = 0; i < 600; ++i) accents += "\xc3\xa9";
    EXPECT_EQ(command_message(accents, "x").size(), 1024U) << "512 characters, not bytes";
}

TEST(PolicyText, MembersInOrderWithoutSpaces) {
    // A default configuration shows every member even when it is false or empty, with role
    // interactive and replication on-demand.
    relay::RelayConfig config;
    EXPECT_EQ(*policy_text(config, "/r"),
              R"({"identity_root":"/r","role":"interactive","workspace_ids":[],)"
              R"("replication":"on-demand","inbound_relay":false,"remote_control_relay":false,)"
              R"("app_serving":false,"compute":false})");
    // With one binding, workspace_ids lists its id and replication follows that binding rather
    // than the default.
    config.role = relay::DeviceRole::hybrid;
    config.inbound_relay = true;
    config.workspaces.push_back({relay::ReplicationPolicy::full, {}, 12, true});
    EXPECT_EQ(*policy_text(config, "/r"),
              R"({"identity_root":"/r","role":"hybrid","workspace_ids":[12],)"
              R"("replication":"full","inbound_relay":true,"remote_control_relay":false,)"
              R"("app_serving":false,"compute":false})");
    // A replication value other than the named ones is written as on-demand.
    config.workspaces.front().replication = relay::ReplicationPolicy::other;
    EXPECT_NE(policy_text(config, "/r")->find(R"("replication":"on-demand")"), std::string::npos);
    // An identity root that is not valid text is refused with a message, and no JSON is produced.
    auto refused = policy_text(config, "/r/\xff");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Not saved: the identity folder is not usable");
}

TEST(ApplyOperation, RoleChangesFollowTheirRules) {
    MeshState state;
    state.workspaces = {{"Atlas", 4}, {"Beta", 2}};
    // Always-on server binds every known workspace in state order (4, then 2), pinned with full
    // replication, and turns on full_replication and hosting.
    EXPECT_FALSE(apply_operation(state, actions::device_mesh::SetRole{"Always-on server"}, 1).failure);
    // bindings is a reference into state, so each later check sees the latest operation's effect.
    const auto& bindings = state.relay_config.workspaces;
    ASSERT_EQ(bindings.size(), 2U);
    EXPECT_EQ(bindings[0].id, 4U);
    EXPECT_EQ(bindings[1].id, 2U);
    EXPECT_TRUE(bindings[0].pinned && bindings[1].pinned);
    EXPECT_EQ(bindings[0].replication, relay::ReplicationPolicy::full);
    EXPECT_TRUE(state.relay_config.full_replication);
    EXPECT_TRUE(state.relay_config.hosting);

    // Available while active clears full_replication but leaves the existing bindings pinned and
    // full.
    EXPECT_FALSE(
        apply_operation(state, actions::device_mesh::SetRole{"Available while active"}, 1).failure);
    EXPECT_FALSE(state.relay_config.full_replication);
    EXPECT_EQ(bindings[0].replication, relay::ReplicationPolicy::full);
    EXPECT_TRUE(bindings[0].pinned);

    // Turning workspace 4 off drops its binding. Turning it on appends a new binding with
    // on-demand replication, and a second on adds no duplicate.
    EXPECT_FALSE(apply_operation(state, actions::device_mesh::SetWorkspace{4, false}, 1).failure);
    ASSERT_EQ(bindings.size(), 1U);
    EXPECT_FALSE(apply_operation(state, actions::device_mesh::SetWorkspace{4, true}, 1).failure);
    ASSERT_EQ(bindings.size(), 2U);
    EXPECT_EQ(bindings[1].replication, relay::ReplicationPolicy::on_demand);
    EXPECT_FALSE(apply_operation(state, actions::device_mesh::SetWorkspace{4, true}, 1).failure);
    EXPECT_EQ(bindings.size(), 2U);
}

TEST(LoadWorkspaces, FileEntriesThenRelayBindingsSorted) {
    settings::testing::PrivateHome home;
    std::filesystem::create_directories(home.root() / "config/mirn");
    // The room-only entry is dropped. The third entry takes 9 from its room name instead of its id
    // member, and keeps its name Z.
    std::ofstream(home.root() / "config/mirn/state.json")
        << R"({"workspaces":[{"id":7},{"room":"lobby"},{"room":"workspace-9","id":1,"name":"Z"}]})";
    relay::RelayConfig config;
    config.workspaces = {{relay::ReplicationPolicy::full, {}, 7, false},
                         {relay::ReplicationPolicy::full, {}, 11, false}};
    // The relay binding for 7 merges with the file entry of the same id, which has no name and so
    // shows as "Workspace". Id 11, known only from the relay, becomes "Workspace 11". The list
    // reads in name order.
    const std::vector<WorkspaceEntry> expected = {{"Workspace", 7}, {"Workspace 11", 11}, {"Z", 9}};
    EXPECT_EQ(load_workspaces(config), expected);
}

}  // namespace
}  // namespace settings::device_mesh
