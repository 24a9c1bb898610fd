// A registered home server in the Devices & Sync section of the real program, on a machine
// without the relay administration program: its card, its availability once the check fails,
// and the removal that asks first.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;

constexpr const char* kRemove = "device_mesh.home_peer.remove.node-attic.edit";
constexpr const char* kCancel = "device_mesh.home_peer.cancel_remove.node-attic.edit";
constexpr const char* kWarning = "Files are not remotely erased";

// Every node of the tree, depth first.
void collect(const json& tree, std::vector<json>& nodes) {
    if (tree.is_array()) {
        for (const json& child : tree) collect(child, nodes);
        return;
    }
    if (!tree.is_object()) return;
    nodes.push_back(tree);
    if (tree.contains("children")) collect(tree["children"], nodes);
}

std::string text_of(const json& node, const char* key) {
    return node.is_object() && node.contains(key) && node[key].is_string()
               ? node[key].get<std::string>()
               : std::string();
}

class HomeServersEndToEnd : public ::testing::Test {
  protected:
    // Registers the servers and opens the section.
    void open(const std::string& registrations) {
        std::filesystem::create_directories(root());
        std::ofstream(root() / "home-peers.json") << "[" << registrations << "]";
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20),
                                {"MIRN_IDENTITY_ROOT=" + root().string()}))
            << app_.error();
        json opened = testing::invoke(app_, "settings.section:devices_sync", "open", "{}");
        if (opened["state"] == "pending") opened = testing::settled(app_, opened["invocation"]);
        ASSERT_EQ(opened["state"], "completed") << opened;
    }

    std::filesystem::path root() const { return app_.home() / "identity-root"; }

    // The badge and the text of the server's availability row, the two texts after its title;
    // empty while it is not shown.
    std::pair<std::string, std::string> availability() {
        std::vector<json> nodes;
        collect(testing::accessibility(app_), nodes);
        for (std::size_t i = 0; i + 2 < nodes.size(); ++i) {
            if (text_of(nodes[i], "label") == "Availability") {
                return {text_of(nodes[i + 1], "label"), text_of(nodes[i + 2], "label")};
            }
        }
        return {};
    }

    std::string label_of(const std::string& id) {
        return text_of(testing::node_with_id(testing::accessibility(app_), id), "label");
    }

    testing::RunningApp app_;
};

constexpr const char* kAttic =
    R"({"device_node_id":"node-attic","relay_service_node_id":"relay-attic",)"
    R"("label":"Attic NAS","user_public_key":"k","relay_workspace_ids":[3]})";

TEST_F(HomeServersEndToEnd, AServerThatCannotBeReachedReadsOfflineAndItsRemovalAsksFirst) {
    ASSERT_NO_FATAL_FAILURE(open(kAttic));
    ASSERT_TRUE(testing::shows_soon(app_, "Attic NAS"));

    EXPECT_EQ(availability().second, "Checking\u2026") << "no check has run yet";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!availability().second.starts_with("Offline \u00b7 ") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto [badge, text] = availability();
    EXPECT_TRUE(text.starts_with("Offline \u00b7 ")) << text;
    EXPECT_EQ(badge, "Offline");
    EXPECT_FALSE(std::filesystem::exists(root() / "home-peer-health.json"));

    EXPECT_EQ(label_of(kRemove), "Remove server");
    ASSERT_EQ(json::parse(app_.activate(kRemove, "click"))["state"], "completed");
    EXPECT_TRUE(testing::shows_soon(app_, "Revoke & remove"));
    EXPECT_TRUE(testing::shows_soon(app_, kWarning));
    EXPECT_EQ(label_of(kRemove), "Revoke & remove");

    ASSERT_EQ(json::parse(app_.activate(kCancel, "click"))["state"], "completed");
    EXPECT_TRUE(testing::shows_soon(app_, "Remove server"));
    EXPECT_FALSE(testing::tree_shows(testing::accessibility(app_), kWarning));
    EXPECT_EQ(label_of(kRemove), "Remove server");
}

// The page with a removal pending, as the person sees it: the next server's name field is
// brought into view, so the card above it shows whole.
TEST_F(HomeServersEndToEnd, APendingRemovalIsSavedForALook) {
    ASSERT_NO_FATAL_FAILURE(open(std::string(kAttic) +
                                 R"(,{"device_node_id":"node-closet","relay_service_node_id":)"
                                 R"("relay-closet","label":"Closet","user_public_key":"k",)"
                                 R"("relay_workspace_ids":[]})"));
    ASSERT_TRUE(testing::shows_soon(app_, "Closet"));
    ASSERT_EQ(json::parse(app_.activate(kRemove, "click"))["state"], "completed");
    ASSERT_TRUE(testing::shows_soon(app_, kWarning));
    const json shown =
        json::parse(app_.activate("device_mesh.home_peer.name.node-closet.edit", "focus"));
    ASSERT_EQ(shown["state"], "completed") << shown;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-devices-sync-home-server-removal"));
}

}  // namespace
}  // namespace settings
