/*
 * Checks two device readers against the fixture's JSON document and a fake search path. The first
 * is the privacy status: camera switch, microphone mute and the apps using them. The second is the
 * tool launcher, whose results are checked through the command lines it starts. Each fake tool is
 * a shell script that writes its own name and arguments to a record file. `wait_for` polls that
 * file, because the script is not assumed to have finished when `open_tool` returns.
 */
#include <fstream>
#include <thread>

#include "device_fixture.hpp"
#include "os_actions/privacy/privacy.hpp"
#include "os_actions/tool_intent.hpp"

namespace {

using namespace std::chrono_literals;
using os_actions_test::Json;
namespace privacy = mirn::os_actions::privacy;
namespace tool_intent = mirn::os_actions::tool_intent;

using PrivacyTest = os_actions_test::DeviceTest;
using ToolTest = os_actions_test::DeviceTest;

TEST_F(PrivacyTest, StatusJoinsHardwareSwitchesAndTheAudioGraph) {
    // Adds a camera use beside the microphone use the fixture already has, so two uses are
    // expected, the microphone one first.
    edit([](Json& doc) { doc.at("privacy")["camera_uses"] = Json::array({"Jitsi Meet"}); });
    const auto status = privacy::get_privacy_status();
    EXPECT_TRUE(status.camera_present);
    EXPECT_EQ(status.camera_kill_switch, 1);
    EXPECT_EQ(status.microphone_mute, 0);
    ASSERT_EQ(status.active_uses.size(), 2U);
    EXPECT_EQ(status.active_uses[0].application, "Firefox");
    EXPECT_EQ(status.active_uses[0].kind, privacy::use_microphone);
    EXPECT_EQ(status.active_uses[1].kind, privacy::use_camera);

    // `microphone_mute` goes 0 to 1 when the first source is muted, and to 2 once there is no
    // default source; 2 is also what an unreadable device gives below.
    edit([](Json& doc) { doc.at("audio").at("sources")[0]["muted"] = true; });
    EXPECT_EQ(privacy::get_privacy_status().microphone_mute, 1);
    edit([](Json& doc) { doc.at("audio")["default_source"] = nullptr; });
    EXPECT_EQ(privacy::get_privacy_status().microphone_mute, 2);
}

TEST_F(PrivacyTest, AnUnreadableDeviceReadsAsNothingAvailable) {
    // With the whole privacy section gone, the read still succeeds and reports nothing: no camera,
    // mute state 2 and no uses.
    edit([](Json& doc) { doc.erase("privacy"); });
    const auto status = privacy::get_privacy_status();
    EXPECT_FALSE(status.camera_present);
    EXPECT_EQ(status.microphone_mute, 2);
    EXPECT_TRUE(status.active_uses.empty());
}

// Polls every 5 ms for up to 10 s and returns the text only once it ends in a newline. The
// script's final `echo` adds that newline, so a complete record is never returned half-written. A
// timeout gives an empty string, which then fails the comparison.
std::string wait_for(const std::filesystem::path& path) {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < give_up) {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        if (!text.empty() && text.back() == '\n') return text;
        std::this_thread::sleep_for(5ms);
    }
    return {};
}

TEST_F(ToolTest, ToolsStartFromTheSearchPathWithTheirArguments) {
    const auto bin = device_.folder() / "bin";
    const auto record = device_.folder() / "argv";
    std::filesystem::create_directories(bin);
    // Each script prints its basename and every argument, each followed by '|'. It writes to a
    // .tmp file and moves it into place, so the record appears whole; the newline is appended
    // after that.
    for (const char* program : {"mirn-workspace", "corvane", "mirn-disks"}) {
        std::ofstream(bin / program)
            << "#!/bin/sh\nprintf '%s|' \"$(basename \"$0\")\" \"$@\" > '" << record.string()
            << ".tmp'\nmv '" << record.string() << ".tmp' '" << record.string() << "'\necho >> '"
            << record.string() << "'\n";
        // owner_all includes execute permission, without which `open_tool` could not run the
        // script.
        std::filesystem::permissions(bin / program, std::filesystem::perms::owner_all);
    }
    struct Case {
        tool_intent::ToolIntent intent;
        std::string argv;
    };
    // View 2 maps to --view=access and 3 to --view=app-rules. A connection name starting with
    // "-rf" stays inside one --connection= argument. An empty VpnCompanion passes no argument at
    // all.
    const Case cases[] = {
        {tool_intent::WorkspaceTool{2}, "mirn-workspace|--view=access|\n"},
        {tool_intent::WorkspaceTool{3}, "mirn-workspace|--view=app-rules|\n"},
        {tool_intent::VpnCompanion{"-rf Office"}, "corvane|--connection=-rf Office|\n"},
        {tool_intent::VpnCompanion{}, "corvane|\n"},
        {tool_intent::DisksTool{}, "mirn-disks|\n"},
    };
    for (const Case& c : cases) {
        // Removing the previous record keeps `wait_for` from returning the last case's arguments.
        std::filesystem::remove(record);
        ASSERT_TRUE(tool_intent::open_tool(c.intent, bin.string())) << c.argv;
        EXPECT_EQ(wait_for(record), c.argv);
    }
}

// A program absent from the search path fails with a message naming the tool. A view number
// outside the known ones, or a connection name containing a newline, is rejected with its own
// text.
TEST_F(ToolTest, AMissingToolOrABadIntentIsAnError) {
    EXPECT_EQ(tool_intent::open_tool(tool_intent::BackupsTool{}, device_.folder().string())
                  .error()
                  .text(),
              "Backups is not installed");
    EXPECT_EQ(tool_intent::open_tool(tool_intent::IdentityBackupTool{}, "").error().text(),
              "The identity backup tool is not installed");
    EXPECT_EQ(tool_intent::open_tool(tool_intent::WorkspaceTool{9}, "").error().text(),
              "unknown workspace tool view");
    EXPECT_EQ(tool_intent::open_tool(tool_intent::VpnCompanion{"Office\nrm"}, "").error().text(),
              "the VPN connection name is not valid");
}

}  // namespace
