// The Devices & Sync page built straight from a state: its cards' texts, badges and tones.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "panes/devices_sync/device_mesh_view.hpp"
#include "panes/devices_sync/workspaces.hpp"
#include "support/page_badges.hpp"
#include "support/page_nodes.hpp"
#include "support/private_home.hpp"

namespace settings::panes::devices_sync {
namespace {

namespace relay = mirn::relay_protocol;

// Renders into a fresh document each time. Only a label equal to the one just before it is
// skipped, so the same text elsewhere on the page is kept and counts of a text stay meaningful.
std::vector<std::string> page_texts(const MeshState& state) {
    mirn::collab::Document document;
    const mirn::toolkit::WidgetBox page = device_mesh_view(state, document);
    // Card titles, texts, badges and controls' labels in page order; a switch named by the
    // row's label counts once.
    std::vector<std::string> texts;
    for (const auto& node : settings::testing::page_nodes(*page)) {
        if (!node.label.empty() && (texts.empty() || texts.back() != node.label)) {
            texts.push_back(node.label);
        }
    }
    return texts;
}

bool shows(const std::vector<std::string>& texts, std::string_view text) {
    return std::ranges::find(texts, text) != texts.end();
}

// The text that follows `label` (a value row's value, a described row's description when its
// control shows no text).
std::string after(const std::vector<std::string>& texts, std::string_view label) {
    // Finds the first occurrence of the label, so a label shown twice answers for its first place.
    // It gives "(none)" when the label is missing or comes last.
    const auto at = std::ranges::find(texts, label);
    return at != texts.end() && at + 1 != texts.end() ? *(at + 1) : std::string("(none)");
}

TEST(DeviceMeshPageTexts, APersonalDeviceWithoutWorkspacesOrServers) {
    // A default MeshState has no workspaces, no home peers and the default role. The Files row
    // shows the on-demand wording and the workspace count reads 0.
    const std::vector<std::string> texts = page_texts(MeshState{});
    EXPECT_EQ(after(texts, "Files"), "Download when opened");
    EXPECT_EQ(after(texts, "Workspaces"), "0");
    EXPECT_TRUE(shows(texts, "Choose Always-on server to make this device your always-on sync home."));
    EXPECT_TRUE(shows(texts, "Your workspaces appear here as soon as they are opened."));
    EXPECT_TRUE(shows(texts, "Choose Pair home server while your new Mirn server is starting. It "
                             "receives its identity and full-sync setup automatically."));
    // With no peers and the default role, the home-server, home-peer and device-services sections
    // stay hidden.
    EXPECT_FALSE(shows(texts, "Paired home servers"));
    EXPECT_FALSE(shows(texts, "Home peer"));
    EXPECT_FALSE(shows(texts, "Device services"));
}

TEST(DeviceMeshPageTexts, AnAlwaysOnServerWithWorkspacesAndAHomeServer) {
    MeshState state;
    state.relay_config.role = relay::DeviceRole::always_on;
    // One full binding with id 4 matches the known workspace Atlas, so the count reads 1 and
    // Atlas's row is followed by its switch description.
    state.relay_config.workspaces.push_back({.replication = relay::ReplicationPolicy::full, .id = 4});
    state.workspaces = {{"Atlas", 4}};
    relay::HomePeerRegistration peer;
    peer.device_node_id = "node-a";
    peer.label = "Attic NAS";
    state.home_peers.push_back(peer);
    // The status message is shown as page text next to the paired servers.
    state.status_message = "Home server paired";
    const std::vector<std::string> texts = page_texts(state);

    EXPECT_EQ(after(texts, "Workspaces"), "1");
    EXPECT_TRUE(shows(texts, "Open workspaces, app progress, and full file copies stay available "
                             "from this device."));
    EXPECT_EQ(after(texts, "Atlas"), "Keep this workspace available from this device");
    EXPECT_EQ(after(texts, "Paired home servers"), "1");
    EXPECT_TRUE(shows(texts, "Home server paired"));
    EXPECT_TRUE(shows(texts, "Name this home server"));
    EXPECT_TRUE(shows(texts, "Apply name"));
    EXPECT_TRUE(shows(texts, "Updates the authenticated home server"));
    EXPECT_TRUE(shows(texts, "Rename"));
    // The Availability label is followed by the badge word and then the full status. Both read
    // Checking because node-a has no status and no last-seen time, as the last-seen test below
    // shows.
    const auto availability = std::ranges::find(texts, "Availability");
    // Guards the three-element slice below so it never reads past the end when Availability is
    // missing or near the end.
    ASSERT_LE(availability + 3, texts.end());
    EXPECT_EQ(std::vector<std::string>(availability, availability + 3),
              (std::vector<std::string>{"Availability", "Checking", "Checking\u2026"}))
        << "the badge, then the status text";
    EXPECT_TRUE(shows(texts, "Remove server"));
    const std::vector<std::pair<std::string, std::string>> services = {
        {"Collaboration and chat relay", "Keep workspace updates and messages moving between devices"},
        {"Remote-control relay", "Connect remote-control sessions through this device when needed"},
        {"Serve app backends", "Run compatible app services from this device"},
        {"Accept distributed jobs", "Run compatible background jobs from this device"},
    };
    // Each service title is followed directly by its description, so each switch row shows title
    // then description.
    for (const auto& [title, description] : services) EXPECT_EQ(after(texts, title), description);
}

// Files another program keeps that did not read are said, with why, never shown as empty.
TEST(DeviceMeshPageTexts, FilesThatDidNotReadAreSaid) {
    MeshState state;
    // Each reason is shown after its section's prefix, so the texts compared below are built from
    // the same stored strings.
    state.workspaces_unreadable = "/home/me/.config/mirn/state.json could not be read: it is not a regular file";
    state.home_peers_unreadable = "/var/lib/mirn/home-peers.json is not a valid list of home servers: expected an array";
    const std::vector<std::string> texts = page_texts(state);
    EXPECT_TRUE(shows(texts, "Workspaces unavailable: " + *state.workspaces_unreadable));
    EXPECT_TRUE(shows(texts, "Paired home servers unavailable: " + *state.home_peers_unreadable));
    EXPECT_FALSE(shows(texts, "Your workspaces appear here as soon as they are opened."));
}

TEST(DeviceMeshPageTexts, RoleHints) {
    struct Case {
        relay::DeviceRole role;
        bool bound;
        relay::ReplicationPolicy policy;
        std::string_view hint;
    };
    // The hint depends on the role, on whether any binding exists, and on that binding's
    // replication. A bound hybrid device, an unbound always-on device and an always-on device
    // bound with workspace_only each get their own sentence.
    const std::vector<Case> cases = {
        {relay::DeviceRole::hybrid, true, relay::ReplicationPolicy::full,
         "Workspace updates stay available to your other devices while this device is awake."},
        {relay::DeviceRole::always_on, false, relay::ReplicationPolicy::on_demand,
         "Workspaces added to this device stay available around the clock."},
        {relay::DeviceRole::always_on, true, relay::ReplicationPolicy::workspace_only,
         "Open workspaces and app progress stay available from this device around the clock."},
    };
    for (const Case& c : cases) {
        MeshState state;
        state.relay_config.role = c.role;
        // Unbound cases leave the workspace list empty, so their hint comes from the role alone.
        if (c.bound) state.relay_config.workspaces.push_back({.replication = c.policy, .id = 1});
        EXPECT_TRUE(shows(page_texts(state), c.hint)) << c.hint;
    }
}

// The activity list gives each change's time as the number of seconds it was recorded at,
// newest first, six at most.
TEST(DeviceMeshPageTexts, TheActivityGivesTheRecordedSeconds) {
    MeshState state;
    // Eight clipboard entries recorded at 1797371921 to 1797371928. Even i is allowed and odd i is
    // stopped.
    for (std::uint64_t i = 0; i < 8; ++i) {
        state.continuity.audit.push_back(
            AuditEntry{1797371921 + i, ContinuityCapability(ContinuityCapability::clipboard),
                       i % 2 == 0});
    }
    // An entry with no capability stands for all of Continuity and is the newest.
    state.continuity.audit.push_back(AuditEntry{1797371999, std::nullopt, false});
    const std::vector<std::string> texts = page_texts(state);
    // Newest first, the six shown are 1797371999, 928, 927, 926, 925 and 924 in their last digits.
    // 928 is i=7 (stopped), 927 is i=6 (allowed), 924 is i=3 (stopped), and 923 (i=2) falls just
    // outside.
    EXPECT_TRUE(shows(texts, "All Continuity stopped \u00b7 local record 1797371999"));
    EXPECT_TRUE(shows(texts, "Clipboard stopped \u00b7 local record 1797371928"));
    EXPECT_TRUE(shows(texts, "Clipboard allowed \u00b7 local record 1797371927"));
    EXPECT_TRUE(shows(texts, "Clipboard stopped \u00b7 local record 1797371924"));
    EXPECT_FALSE(shows(texts, "Clipboard allowed \u00b7 local record 1797371923"));
    // A count of six matches the six entries shown under the cap.
    EXPECT_EQ(std::ranges::count(texts, std::string("Local policy change")), 6);
}

TEST(HomePeerBadge, LabelAndToneFollowTheStatusText) {
    struct Case {
        std::string_view status;
        std::string_view label;
        std::uint8_t tone;
    };
    // Tone follows more than the first word. "Checking…" and "Connecting…" share the label
    // Checking but differ in tone, as do the two Offline statuses. "Online · Syncing files" is
    // labelled Syncing.
    const std::vector<Case> cases = {
        {"Checking\u2026", "Checking", 1},
        {"Connecting\u2026", "Checking", 2},
        {"Online \u00b7 Syncing files", "Syncing", 0},
        {"Online", "Online", 0},
        {"Removed", "Removed", 2},
        {"Offline \u00b7 Syncing paused", "Offline", 1},
        {"Offline \u00b7 Last seen 3 min ago", "Offline", 2},
    };
    for (const Case& c : cases) {
        const HomePeerBadge badge = home_peer_badge(c.status);
        EXPECT_EQ(badge.label, c.label) << c.status;
        EXPECT_EQ(badge.tone, c.tone) << c.status;
    }
}

TEST(DeviceMeshPageBadges, EachWordHasItsOneColour) {
    // Each render has three fleet rows, one flagged as this device, one revoked and one able to
    // host. Each call renders a fresh state with a fresh document.
    const auto badges_for = [](RelayHealth health) {
        MeshState state;
        state.relay_config.role = relay::DeviceRole::always_on;
        state.relay_health = health;
        state.fleet_rows.resize(3);
        state.fleet_rows[0].this_device = true;
        state.fleet_rows[1].revoked = true;
        state.fleet_rows[2].can_act_as_host = true;
        mirn::collab::Document document;
        return settings::testing::badges_in_their_colours(*device_mesh_view(state, document));
    };
    std::vector<std::string> seen;
    // Each word must appear across the three health values together, not in any single render.
    for (RelayHealth health : {RelayHealth::Offline, RelayHealth::Online, RelayHealth::Ready}) {
        std::ranges::copy(badges_for(health), std::back_inserter(seen));
    }
    for (const char* word : {"Offline", "Online", "Ready", "This device", "Revoked", "Home server"}) {
        EXPECT_TRUE(std::ranges::find(seen, word) != seen.end()) << word;
    }
}

TEST(HomePeerBadge, TheLastSeenTimeStandsForAMissingStatus) {
    MeshState state;
    // With neither a status nor a last-seen time for node-a, the text is "Checking…". Any
    // last-seen time, here 1, turns it into an offline status that shows when the device was last
    // seen.
    EXPECT_EQ(home_peer_status_text(state, "node-a"), "Checking\u2026");
    state.peer_last_seen["node-a"] = 1;
    EXPECT_TRUE(home_peer_status_text(state, "node-a").starts_with("Offline \u00b7 Last seen"));
}

// The page lays out the workspaces the section's resource lists, each switch with its action;
// the ones past the list's 256 items (here one from another program's list and one known only
// from the relay configuration) are counted, not laid out: that list may hold thousands.
TEST(DeviceMeshPageSwitches, TheWorkspacesPastTheListedOnesAreCounted) {
    settings::testing::PrivateHome home;
    std::string listed = R"({"workspaces":[)";
    for (int i = 0; i < 257; ++i) {
        // The doubled braces print literal braces, so i=0 gives {"id":1000,"name":"W000"}. The 257
        // entries run from id 1000 to 1256, and the three-digit names keep name order the same as
        // id order.
        listed += (i ? "," : "") + fmt::format(R"({{"id":{},"name":"W{:03}"}})", 1000 + i, i);
    }
    std::filesystem::create_directories(home.root() / "config/mirn");
    std::ofstream(home.root() / "config/mirn/state.json") << listed << "]}";
    MeshState state;
    state.relay_config.role = relay::DeviceRole::always_on;
    // Id 7 appears in no file entry, so this binding adds a 258th workspace.
    state.relay_config.workspaces.push_back({.replication = relay::ReplicationPolicy::full, .id = 7});
    state.workspaces = load_workspaces(state.relay_config);
    ASSERT_EQ(state.workspaces.size(), 258U);

    mirn::collab::Document document;
    const mirn::toolkit::WidgetBox page = device_mesh_view(state, document);
    const auto node = [&](std::uint64_t id) {
        return settings::testing::node_with_id(*page, "device_mesh.workspace." + std::to_string(id));
    };
    // Both ends of the first 256 are laid out, and each has an enabled switch.
    for (const std::uint64_t id : {1000, 1255}) {  // the first and the 256th listed
        SCOPED_TRACE(id);
        ASSERT_TRUE(node(id).has_value());
        EXPECT_TRUE(node(id)->enabled);
    }
    // 1256, the 257th listed, and 7, known only from the relay, fall past the cap. 258 - 256 = 2
    // gives the number in the count text.
    EXPECT_FALSE(node(1256).has_value());
    EXPECT_FALSE(node(7).has_value());
    const auto texts = settings::testing::page_nodes(*page);
    EXPECT_TRUE(std::ranges::any_of(texts, [](const auto& text) {
        return text.label == "2 more workspaces are not listed here.";
    }));
}

}  // namespace
}  // namespace settings::panes::devices_sync
