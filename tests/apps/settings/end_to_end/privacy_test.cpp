// The Device Privacy & Security section of the real program on a private bus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/host_client.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;

constexpr const char* kPrivacySection = "settings.section:permissions";

class PrivacyEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(app_.launch()) << app_.error(); }

    void write_access_state(const std::string& text) {
        const auto folder = app_.home() / "config" / "mirn";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "state.json") << text;
    }
    // One of the states a security row may show, once the probes answered.
    bool shows_one_of(std::initializer_list<const char*> states) {
        for (int round = 0; round < 2; ++round) {
            for (const char* state : states) {
                if (host_.shows_text(state, std::chrono::milliseconds(round == 0 ? 0 : 8000))) {
                    return true;
                }
            }
        }
        return false;
    }

    testing::RunningApp app_;
    testing::HostClient host_{app_};
};

TEST_F(PrivacyEndToEnd, TheReportShowsTheDeviceAndSaysWhenNoAccessRecordExists) {
    const json section = json::parse(app_.call("Resource", kPrivacySection));
    ASSERT_TRUE(section.is_object()) << section;
    ASSERT_EQ(section["actions"].size(), 1U);
    EXPECT_EQ(section["actions"][0]["id"], "open");
    EXPECT_TRUE(section["children"].empty());

    ASSERT_EQ(host_.run(kPrivacySection, "open")["state"], "completed");
    // The page follows at the window's next turn.
    ASSERT_TRUE(host_.shows_text("Open current workspace access"));
    // The tool button is a control of its own.
    const json control =
        json::parse(app_.call("Resource", "mirn.control:open-workspace-privacy"));
    ASSERT_TRUE(control.is_object()) << control;
    EXPECT_EQ(control["kind"], "mirn.control");
    ASSERT_EQ(control["actions"].size(), 1U);
    EXPECT_EQ(control["actions"][0]["id"], "invoke");

    // The simulated device's privacy hardware.
    for (const char* text : {"Camera", "Available", "Present · no kill switch reported",
                             "Listening allowed", "Firefox", "Using microphone"}) {
        EXPECT_TRUE(host_.shows_text(text)) << text;
    }
    // Each security row settles on one of its states.
    EXPECT_TRUE(shows_one_of({"Encrypted", "Not encrypted", "Unavailable"}));
    EXPECT_TRUE(shows_one_of({"Enabled", "Disabled", "Unavailable"}));
    EXPECT_TRUE(shows_one_of({"Active · firewalld", "Active · nftables", "Not active",
                              "Unavailable"}));
    // The three rows are filled by one answer.
    EXPECT_FALSE(host_.shows_text("Checking…", std::chrono::milliseconds(0)));
    // Card titles are not nodes of their own; the card's text is.
    EXPECT_TRUE(host_.shows_text(
        "Mirn could not load the current workspace access record, so it cannot verify whether "
        "any app has additional access."));
    EXPECT_TRUE(host_.save_frame("settings-window-privacy"));
}

TEST_F(PrivacyEndToEnd, GrantsInOneWorkspaceAreSummarisedWithTheirRows) {
    write_access_state(
        R"({"workspaces":[{"name":"Studio","capabilities":[)"
        R"({"subject":{"Principal":{"App":"org.example.Call"}},"scope":{"Device":"camera"},"effect":"Grant","verb":"Read","expiry":"EndOfSession"},)"
        R"({"subject":{"Principal":{"App":"org.example.Call"}},"scope":{"NetHost":"*"},"effect":"Grant","verb":"Read"},)"
        R"({"subject":{"Principal":{"App":"org.example.Editor"}},"scope":{"FsPath":"/home/dana/Projects"},"effect":"Grant","verb":"Write"},)"
        R"({"subject":{"Principal":{"App":"org.example.Editor"}},"scope":{"FsPath":"/etc"},"effect":"Restrict","verb":"Write"},)"
        R"({"subject":{"Principal":{"Person":"dana"}},"scope":{"NetHost":"intranet"},"effect":"Grant","verb":"Read"})"
        R"(]}]})");
    ASSERT_EQ(host_.run(kPrivacySection, "open")["state"], "completed");
    for (const char* text :
         {"3 grants across 1 workspace", "org.example.Call", "Capture video",
          "Until log out", "Any host", "org.example.Editor",
          "/home/dana/Projects  ·  read & write"}) {
        EXPECT_TRUE(host_.shows_text(text)) << text;
    }
    // Restrictions and grants to people are not shown.
    EXPECT_FALSE(host_.shows_text("/etc  ·  read & write", std::chrono::milliseconds(0)));
    EXPECT_FALSE(host_.shows_text("intranet", std::chrono::milliseconds(0)));
    EXPECT_TRUE(host_.save_frame("settings-window-privacy-grants"));
}

}  // namespace
}  // namespace settings
