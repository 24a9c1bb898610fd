// The real program, headless on a private session bus with a scratch HOME, driven through the
// action host.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/running_app.hpp"

namespace settings {
namespace {

nlohmann::json snapshot_of(testing::RunningApp& app) {
    const auto text = app.snapshot();
    return text ? nlohmann::json::parse(*text) : nlohmann::json();
}

TEST(EndToEnd, ServesSnapshotSearchOpenAndDeepLinks) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();

    // The window is up with all 22 sections in the sidebar.
    const auto first = snapshot_of(app);
    EXPECT_EQ(first["app"], "io.mirn.settings");
    EXPECT_EQ(first["selected_category"], "network");
    EXPECT_EQ(first["rendered_result_count"], 22);

    const auto hits = nlohmann::json::parse(app.call("Search", "blue"));
    ASSERT_TRUE(hits.is_array());
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0]["title"], "Bluetooth");

    std::string outcome;
    app.proxy()
        .callMethod("Invoke")
        .onInterface(testing::RunningApp::kInterface)
        .withArguments(std::string("settings.section:displays"), std::string("open"),
                       std::string("{}"))
        .storeResultsTo(outcome);
    EXPECT_EQ(nlohmann::json::parse(outcome)["state"], "completed") << outcome;
    EXPECT_EQ(snapshot_of(app)["selected_category"], "displays");

    const auto root = nlohmann::json::parse(app.call("Resource", "settings.root"));
    ASSERT_TRUE(root.is_object()) << root;
    EXPECT_EQ(root["id"], "settings.root");
    ASSERT_EQ(root["children"].size(), 22U);
    for (const auto& child : root["children"]) {
        ASSERT_EQ(child["actions"].size(), 1U) << child["id"];
        EXPECT_EQ(child["actions"][0]["id"], "open");
    }

    EXPECT_EQ(app.call("Resource", "settings.section:wallpaper"), "null");

    // The window's current frame, Displays shown.
    const std::filesystem::path artifacts =
        std::filesystem::path(MIRN_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    const std::filesystem::path frame = artifacts / "settings-window-displays.png";
    std::filesystem::remove(frame);
    bool saved = false;
    app.proxy()
        .callMethod("SaveFrame")
        .onInterface(testing::RunningApp::kInterface)
        .withArguments(frame.string())
        .storeResultsTo(saved);
    EXPECT_TRUE(saved);
    EXPECT_GT(std::filesystem::file_size(frame), 1000U);
}

}  // namespace
}  // namespace settings
