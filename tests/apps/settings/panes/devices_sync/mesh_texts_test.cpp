/*
 * Checks the text and state the Devices & Sync pane derives from its inputs: command messages, the
 * policy JSON, role and workspace operations on relay bindings, the merged workspace list,
 * last-seen and relay health, and roaming provenance. Most tests call one function on prepared
 * input and compare the result; those that read files first write them under a PrivateHome root.
 * RelayHealthFiles writes a fresh metrics file in SetUp and uses its write time as the reference
 * instant, so each check sets now relative to that write.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "panes/devices_sync/mesh_policy.hpp"
#include "panes/devices_sync/mesh_state.hpp"
#include "panes/devices_sync/workspaces.hpp"
#include "support/private_home.hpp"

namespace settings::panes::devices_sync {
namespace {

namespace relay = mirn::relay_protocol;

// Whitespace-only and empty text fall back; surrounding whitespace is trimmed; an invalid byte
// becomes U+FFFD, which takes three bytes; 600 two-byte characters cut to 512 characters give 1024
// bytes.
TEST(CommandMessage, TrimsReplacesAndCuts) {
    EXPECT_EQ(command_message(" \n\t ", "fallback"), "fallback");
    EXPECT_EQ(command_message("", "fallback"), "fallback");
    EXPECT_EQ(command_message("  declined \n", "x"), "declined");
    EXPECT_EQ(command_message("bad \xff byte", "x"), "bad \xef\xbf\xbd byte");
    const std::string long_text(600, 'a');
    EXPECT_EQ(command_message(long_text, "x"), std::string(512, 'a'));
    std::string accents;
    for (int i = 0; i < 600; ++i) accents += "\xc3\xa9";
    EXPECT_EQ(command_message(accents, "x").size(), 1024U) << "512 characters, not bytes";
}

// A default config gives role interactive, empty workspace_ids, on-demand replication and every
// flag false, with the members in this fixed order and no spaces.
TEST(PolicyText, MembersInOrderWithoutSpaces) {
    relay::RelayConfig config;
    EXPECT_EQ(*policy_text(config, "/r"),
              R"({"identity_root":"/r","role":"interactive","workspace_ids":[],)"
              R"("replication":"on-demand","inbound_relay":false,"remote_control_relay":false,)"
              R"("app_serving":false,"compute":false})");
    config.role = relay::DeviceRole::hybrid;
    config.inbound_relay = true;
    // Binding 12 with full replication turns replication to full and puts 12 in workspace_ids.
    config.workspaces.push_back({relay::ReplicationPolicy::full, {}, 12, true});
    EXPECT_EQ(*policy_text(config, "/r"),
              R"({"identity_root":"/r","role":"hybrid","workspace_ids":[12],)"
              R"("replication":"full","inbound_relay":true,"remote_control_relay":false,)"
              R"("app_serving":false,"compute":false})");
    // With the first binding's policy set to other, the text still says on-demand.
    config.workspaces.front().replication = relay::ReplicationPolicy::other;
    EXPECT_NE(policy_text(config, "/r")->find(R"("replication":"on-demand")"), std::string::npos);
    // An identity root holding an invalid byte is refused with a message for the user instead of
    // being written into the JSON.
    auto refused = policy_text(config, "/r/\xff");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Not saved: the identity folder is not usable");
}

TEST(ApplyOperation, RoleChangesFollowTheirRules) {
    MeshState state;
    state.workspaces = {{"Atlas", 4}, {"Beta", 2}};
    // With Atlas (id 4) and Beta (id 2), the always-on role makes one binding for each workspace
    // in that order, each pinned and full, and sets full_replication and hosting.
    EXPECT_FALSE(apply_operation(state, actions::device_mesh::SetRole{"Always-on server"}, 1).failure);
    const auto& bindings = state.relay_config.workspaces;
    ASSERT_EQ(bindings.size(), 2U);
    EXPECT_EQ(bindings[0].id, 4U);
    EXPECT_EQ(bindings[1].id, 2U);
    EXPECT_TRUE(bindings[0].pinned && bindings[1].pinned);
    EXPECT_EQ(bindings[0].replication, relay::ReplicationPolicy::full);
    EXPECT_TRUE(state.relay_config.full_replication);
    EXPECT_TRUE(state.relay_config.hosting);

    // Moving to Available while active clears full_replication but leaves the existing bindings
    // full and pinned.
    EXPECT_FALSE(
        apply_operation(state, actions::device_mesh::SetRole{"Available while active"}, 1).failure);
    EXPECT_FALSE(state.relay_config.full_replication);
    EXPECT_EQ(bindings[0].replication, relay::ReplicationPolicy::full);
    EXPECT_TRUE(bindings[0].pinned);

    // Clearing workspace 4 drops its binding; setting it again appends an on-demand binding, and
    // setting it a second time adds no duplicate.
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
    std::ofstream(home.root() / "config/mirn/state.json")
        << R"({"workspaces":[{"id":7},{"room":"lobby"},{"room":"workspace-9","id":1,"name":"Z"}]})";
    relay::RelayConfig config;
    config.workspaces = {{relay::ReplicationPolicy::full, {}, 7, false},
                         {relay::ReplicationPolicy::full, {}, 11, false}};
    // Traced: id 7 becomes Workspace, the lobby entry is dropped, Z takes 9 from its room rather
    // than from its id, relay 7 is already listed and relay 11 adds Workspace 11; the order is by
    // name.
    const std::vector<WorkspaceEntry> expected = {{"Workspace", 7}, {"Workspace 11", 11}, {"Z", 9}};
    EXPECT_EQ(load_workspaces(config), expected);
}

}  // namespace
}  // namespace settings::panes::devices_sync

#include "panes/devices_sync/relay_health.hpp"

namespace settings::panes::devices_sync {
namespace {

using std::chrono::system_clock;

// With now at 10,000,000,000 ms, anything under 60,000 ms is just now, minutes round down so
// 3,599,999 ms reads 59 min, 3,600,000 ms switches to hours, and a time 5 s ahead also reads just
// now.
TEST(LastSeenText, AgesInTheirUnits) {
    const system_clock::time_point now{std::chrono::milliseconds(10'000'000'000LL)};
    const std::uint64_t now_ms = 10'000'000'000ULL;
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {now_ms - 59'999, "Offline \u00b7 Last seen just now"},
        {now_ms - 60'000, "Offline \u00b7 Last seen 1 min ago"},
        {now_ms - 3'599'999, "Offline \u00b7 Last seen 59 min ago"},
        {now_ms - 3'600'000, "Offline \u00b7 Last seen 1 h ago"},
        {now_ms + 5'000, "Offline \u00b7 Last seen just now"},
    };
    for (const auto& [last, expected] : cases) EXPECT_EQ(last_seen_text(last, now), expected);
}

class RelayHealthFiles : public ::testing::Test {
  protected:
    settings::testing::PrivateHome home;
    relay::RelayConfig config;

    void SetUp() override {
        config.metrics_dir = home.root() / "metrics";
        config.replication_status_file = home.root() / "replication.json";
        std::filesystem::create_directories(config.metrics_dir);
        std::ofstream(config.metrics_dir / "metrics.json") << R"({"relay_up":true})";
    }
    system_clock::time_point written() const {
        return std::chrono::time_point_cast<system_clock::duration>(std::chrono::file_clock::to_sys(
            std::filesystem::last_write_time(config.metrics_dir / "metrics.json")));
    }
};

TEST_F(RelayHealthFiles, MetricsFreshForFiveSecondsAndReplicationForFiveThousandMs) {
    const auto at = written();
    // Exactly 5 s after the write is still online and one nanosecond more is offline, so the bound
    // is inclusive.
    EXPECT_EQ(relay_health_state(config, at + std::chrono::seconds(5)), RelayHealth::Online);
    EXPECT_EQ(relay_health_state(config, at + std::chrono::seconds(5) + std::chrono::nanoseconds(1)),
              RelayHealth::Offline);
    EXPECT_EQ(relay_health_state(config, at - std::chrono::seconds(30)), RelayHealth::Online)
        << "a modification time in the future is fresh";

    // Always-on with full replication makes health follow the replication status, and no status
    // file reads as syncing.
    config.role = relay::DeviceRole::always_on;
    config.full_replication = true;
    EXPECT_EQ(relay_health_state(config, at), RelayHealth::Syncing) << "no status file";
    const std::int64_t at_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    // A status updated 5000 ms before now reads ready and one updated 5001 ms before reads
    // syncing, so this bound is inclusive too.
    for (const auto& [age, expected] :
         std::vector<std::pair<int, RelayHealth>>{{5000, RelayHealth::Ready},
                                                  {5001, RelayHealth::Syncing}}) {
        std::ofstream(config.replication_status_file, std::ios::trunc)
            << R"({"state":"ready","full_content_replication":true,"updated_at_ms":)"
            << (at_ms - age) << "}";
        EXPECT_EQ(relay_health_state(config, at), expected) << age;
    }
    // relay_up false reads offline even when checked at the moment of writing.
    std::ofstream(config.metrics_dir / "metrics.json", std::ios::trunc) << R"({"relay_up":false})";
    EXPECT_EQ(relay_health_state(config, written()), RelayHealth::Offline);
}

}  // namespace
}  // namespace settings::panes::devices_sync

#include "panes/devices_sync/provenance.hpp"

namespace settings::panes::devices_sync {
namespace {

// With no conflicts the text says From; with conflicts it says Resolved to, names the first three
// and counts the rest, so five conflicts give three names and 2 more.
TEST(ProvenanceText, NamesAtMostThreeConflictingSources) {
    mirn::settings_store::ProvenanceDecision decision{"Laptop", 12, {}};
    EXPECT_EQ(provenance_text(decision), "From Laptop \u00b7 revision 12");
    decision.conflicts = {{"Phone"}, {"Tablet"}, {"Desk"}};
    EXPECT_EQ(provenance_text(decision),
              "Resolved to Laptop \u00b7 revision 12; differs from Phone, Tablet, Desk");
    decision.conflicts.push_back({"Server"});
    decision.conflicts.push_back({"Watch"});
    EXPECT_EQ(provenance_text(decision),
              "Resolved to Laptop \u00b7 revision 12; differs from Phone, Tablet, Desk and 2 more");
}

TEST(LoadRoamingProvenance, RecordErrorAndAbsence) {
    settings::testing::PrivateHome home;
    EXPECT_FALSE(load_roaming_provenance(std::nullopt).provenance);
    const auto path = home.root() / "roaming-provenance.json";
    EXPECT_FALSE(load_roaming_provenance(path).modified) << "a missing file has no time";
    // An unexpected member, extra, makes loading fail with the prefixed error, while the
    // modification time is still reported.
    std::ofstream(path) << R"({"settings":[],"wifi":[],"extra":1})";
    const LoadedProvenance broken = load_roaming_provenance(path);
    ASSERT_TRUE(broken.error.has_value());
    EXPECT_TRUE(broken.error->starts_with(
        "Roaming provenance is unavailable; no conflict decision is shown: "));
    EXPECT_TRUE(broken.modified.has_value());
    // A well-formed record with one setting decision loads and keeps its key.
    std::ofstream(path, std::ios::trunc)
        << R"({"settings":[{"key":"appearance.theme","decision":{"source":"Laptop",)"
           R"("revision":3,"conflicts":[]}}],"wifi":[]})";
    const LoadedProvenance good = load_roaming_provenance(path);
    ASSERT_TRUE(good.provenance.has_value());
    EXPECT_EQ(good.provenance->settings.at(0).key, "appearance.theme");
}

}  // namespace
}  // namespace settings::panes::devices_sync
