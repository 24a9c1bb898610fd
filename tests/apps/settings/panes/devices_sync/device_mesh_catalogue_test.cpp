/*
 * Checks the action catalogue of the device-mesh section: the ids and order of its actions, which
 * are destructive, the JSON payloads their arguments build, and the per-workspace child items read
 * from the state file. The helpers write that file into a private home and look an action up by id
 * before building its payload, so each check goes through the same build step a caller would.
 */
#include "panes/devices_sync/device_mesh_catalogue.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/private_home.hpp"

namespace settings::panes::devices_sync {
namespace {

namespace ma = mirn::actions;

// Creates the config folder and overwrites state.json with the given workspaces array wrapped in
// an object, so each call replaces what the last one wrote.
void write_state(const settings::testing::PrivateHome& home, const std::string& workspaces) {
    std::filesystem::create_directories(home.root() / "config/mirn");
    std::ofstream(home.root() / "config/mirn/state.json") << R"({"workspaces":)" << workspaces << "}";
}

// "refused" means the action exists but rejected the arguments, and "missing" that no action has
// that id, so the two failures stay distinct.
std::string payload(const ma::Resource& resource, std::string_view action, std::string args) {
    for (const auto& spec : resource.actions()) {
        if (spec.id() != action) continue;
        auto built = spec.build_json(std::string_view(args));
        return built ? built->payload : "refused";
    }
    return "missing";
}

TEST(DeviceMeshCatalogue, SectionActionsInOrderWithTheirPayloads) {
    settings::testing::PrivateHome home;
    const ma::Resource resource = device_mesh_resource();
    std::vector<std::string> ids;
    for (const auto& spec : resource.actions()) ids.push_back(spec.id());
    const std::vector<std::string> expected = {
        "open", "role", "replication", "inbound-relay", "remote-control", "app-serving", "compute",
        "continuity-enabled", "continuity-clipboard", "continuity-notifications",
        "continuity-wifi-settings", "continuity-media", "continuity-display-input",
        "continuity-file-transfer", "continuity-realtime-sessions", "continuity-typed-gamepad",
        "continuity-app-continuations"};
    EXPECT_EQ(ids, expected);
    // Index 1 is role and index 2 is replication, as the expected list shows.
    EXPECT_TRUE(resource.actions()[1].is_destructive());
    EXPECT_FALSE(resource.actions()[2].is_destructive());
    // No state file has been written yet, so there are no workspace items.
    EXPECT_TRUE(resource.children().empty());

    EXPECT_EQ(payload(resource, "role", R"({"choice":"Always-on server"})"),
              R"({"SetRole":{"role":"Always-on server"}})");
    EXPECT_EQ(payload(resource, "role", R"({"choice":"anything"})"), "refused")
        << "the action host checks the choice before the handler runs";
    // Hyphenated action ids map to service names: continuity-media to continuity.media,
    // inbound-relay to inbound_relay.
    EXPECT_EQ(payload(resource, "continuity-media", R"({"value":true})"),
              R"({"SetService":{"service":"continuity.media","enabled":true}})");
    EXPECT_EQ(payload(resource, "inbound-relay", R"({"value":false})"),
              R"({"SetService":{"service":"inbound_relay","enabled":false}})");
}

TEST(DeviceMeshCatalogue, WorkspaceItemsSortedAndCapped) {
    settings::testing::PrivateHome home;
    // The room-only entry is dropped, which leaves three. Ids sort as numbers, giving 3, 5 and
    // then the largest 64-bit unsigned value, even though that value's decimal text would sort
    // first as a string. The shared name Atlas does not merge ids 3 and 5.
    write_state(home, R"([{"id":18446744073709551615,"name":"Studio"},{"id":5,"name":"Atlas"},)"
                      R"({"id":3,"name":"Atlas"},{"room":"lobby"}])");
    const ma::Resource resource = device_mesh_resource();
    ASSERT_EQ(resource.children().size(), 3U);
    EXPECT_EQ(resource.children()[0].id(), "settings.device-mesh-workspace:3");
    EXPECT_EQ(resource.children()[1].id(), "settings.device-mesh-workspace:5");
    EXPECT_EQ(resource.children()[2].id(),
              "settings.device-mesh-workspace:18446744073709551615");
    // The largest id reaches the payload unchanged, with no rounding through a floating-point
    // number.
    EXPECT_EQ(payload(resource.children()[2], "set-available", R"({"value":true})"),
              R"({"SetWorkspace":{"id":18446744073709551615,"enabled":true}})");
    // A workspace binding exists for a listed id such as 5 but not for an unlisted one, and switch
    // and choice bindings exist for control names that are known.
    EXPECT_TRUE(workspace_availability_binding(5).has_value());
    EXPECT_FALSE(workspace_availability_binding(6).has_value());
    EXPECT_TRUE(device_mesh_switch_binding("compute").has_value());
    EXPECT_TRUE(device_mesh_choice_binding("role").has_value());
    EXPECT_FALSE(device_mesh_switch_binding("nothing").has_value());

    std::string many = "[";
    // Builds 300 entries with ids 0 to 299, which must be cut to 256 items.
    for (int i = 0; i < 300; ++i) many += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + "}";
    write_state(home, many + "]");
    EXPECT_EQ(device_mesh_resource().children().size(), 256U);
}

}  // namespace
}  // namespace settings::panes::devices_sync
