// The real program, headless on a private session bus with a scratch HOME, driven through the
// action host.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "payloads/device_operations.hpp"
#include "payloads/payload.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

TEST(EndToEnd, ServesSnapshotSearchOpenAndDeepLinks) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();

    // The window is up with all 22 sections in the sidebar.
    const auto first = snapshot_of(app);
    // The app starts on the network section with all 22 sections listed, the same count as the
    // root's children below.
    EXPECT_EQ(first["app"], "io.mirn.settings");
    EXPECT_EQ(first["selected_category"], "network");
    EXPECT_EQ(first["rendered_result_count"], 22);

    // Search answers a JSON array of hits; "blue" must rank Bluetooth first.
    const auto hits = nlohmann::json::parse(app.call("Search", "blue"));
    ASSERT_TRUE(hits.is_array());
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0]["title"], "Bluetooth");

    std::string outcome;
    // Calls Invoke directly on the bus proxy; opening a section reports completed in that reply,
    // without polling.
    app.proxy()
        .callMethod("Invoke")
        .onInterface(testing::RunningApp::kInterface)
        .withArguments(std::string("settings.section:displays"), std::string("open"),
                       std::string("{}"))
        .storeResultsTo(outcome);
    EXPECT_EQ(nlohmann::json::parse(outcome)["state"], "completed") << outcome;
    EXPECT_EQ(snapshot_of(app)["selected_category"], "displays");

    // The root resource exposes one child per section, each with only an "open" action.
    const auto root = nlohmann::json::parse(app.call("Resource", "settings.root"));
    ASSERT_TRUE(root.is_object()) << root;
    EXPECT_EQ(root["id"], "settings.root");
    ASSERT_EQ(root["children"].size(), 22U);
    for (const auto& child : root["children"]) {
        ASSERT_EQ(child["actions"].size(), 1U) << child["id"];
        EXPECT_EQ(child["actions"][0]["id"], "open");
    }

    // A section that does not exist answers the JSON literal null, not an error.
    EXPECT_EQ(app.call("Resource", "settings.section:wallpaper"), "null");

    // The window's current frame, Displays shown.
    const auto frame = testing::save_frame(app, "settings-window-displays");
    ASSERT_TRUE(frame);
    // A frame over 1000 bytes shows that a real image was written, not an empty file.
    EXPECT_GT(std::filesystem::file_size(*frame), 1000U);
}

using testing::device_document;
using testing::dispatch;
using testing::kEffect;
using testing::kNavigation;
using testing::settled;
using testing::start_operation;

TEST(EndToEnd, DeviceLocalOperationsRunThroughStartAndPoll) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();

    // Carried out by the program itself: pending at the start, completed at the poll, and the
    // device changed.
    const auto started = start_operation(app, "settings.time-date-operation", kEffect,
                                         R"({"SetAutomaticTime":{"enabled":false}})");
    // A device operation is pending when started and finishes only when polled through `settled`.
    ASSERT_EQ(started["state"], "pending") << started;
    const auto done = settled(app, started["invocation"]);
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(device_document(app)["time"]["ntp"], false);
    EXPECT_EQ(nlohmann::json::parse(*app.snapshot())["selected_category"], "time_date");

    // Handed to its pane, which ends it with its own answer: no cache to clean in a new home.
    const auto handed =
        start_operation(app, "settings.storage-operation", kEffect, R"("CleanupCaches")");
    ASSERT_EQ(handed["state"], "pending") << handed;
    const auto ended = settled(app, handed["invocation"]);
    EXPECT_EQ(ended["state"], "failed") << ended;
    EXPECT_EQ(ended["message"], "No reclaimable application cache is available.");

    // A malformed payload fails at once with the reader's own text.
    const std::string malformed = R"({"SetAutomaticTime":{}})";
    // The expected error comes from the same parser the program uses, so the messages must match
    // exactly.
    const auto expected = actions::parse_operation<actions::TimeDateOperation>(malformed);
    ASSERT_FALSE(expected);
    const auto refused = start_operation(app, "settings.time-date-operation", kEffect, malformed);
    EXPECT_EQ(refused["state"], "failed") << refused;
    EXPECT_EQ(refused["message"], expected.error().message);

    // An unknown pane name fails at once instead of going pending.
    const auto no_pane = start_operation(app, "settings.open-pane", kNavigation, R"("nosuch")");
    EXPECT_EQ(no_pane["state"], "failed") << no_pane;
    EXPECT_EQ(no_pane["message"], "Settings pane is no longer available");

    // Opening a known pane completes immediately and switches the selected category.
    const auto opened = start_operation(app, "settings.open-pane", kNavigation, R"("power")");
    EXPECT_EQ(opened["state"], "completed") << opened;
    EXPECT_EQ(nlohmann::json::parse(*app.snapshot())["selected_category"], "power");
}

TEST(EndToEnd, TheSettingsActionRefusesAnUnknownKey) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();
    // A key outside the known settings is refused with the key named in the message.
    const auto refused = dispatch(app, "settings.action",
                                  R"({"SetSetting":{"key":"no.such.key","value":{"Bool":true}}})");
    EXPECT_EQ(refused["state"], "failed") << refused;
    EXPECT_EQ(refused["message"],
              "settings target is stale, unknown, or has an invalid value: no.such.key");
}

}  // namespace
}  // namespace settings
