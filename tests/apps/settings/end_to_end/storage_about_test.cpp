// The Storage and About sections of the real program on a private bus.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "support/host_client.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kStorage = "settings.section:storage";
constexpr const char* kAbout = "settings.section:about";

// Each test gets a fresh scratch directory holding a fake mirn-backups script, and the program is
// launched with PATH reaching that script first and with the storage socket set to a path the test
// never serves.
class StorageEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the six X characters in place, so the pattern has to be a writable
        // array rather than a string literal.
        char pattern[] = "/tmp/mirn-e2e-storage-XXXXXX";
        scratch_ = ::mkdtemp(pattern);
        fs::create_directories(scratch_ / "bin");
        const fs::path tool = scratch_ / "bin" / "mirn-backups";
        // The script only touches marker(), so if that file exists, the program found and ran this
        // tool through PATH.
        std::ofstream(tool) << "#!/bin/sh\n/usr/bin/touch '" << marker().string() << "'\n";
        ::chmod(tool.c_str(), 0755);
        // The scratch bin directory comes before /usr/bin and /bin, so a mirn-backups installed on
        // the machine cannot be picked instead of the script.
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20),
                                {"MIRN_FS_STORAGE_SOCKET=" + (scratch_ / "nobody.sock").string(),
                                 "PATH=" + (scratch_ / "bin").string() + ":/usr/bin:/bin"}))
            << app_.error();
    }
    // Removing the whole directory also deletes the marker, so the next test starts without it.
    void TearDown() override { fs::remove_all(scratch_); }

    fs::path marker() const { return scratch_ / "backups-ran"; }

    fs::path scratch_;
    testing::RunningApp app_;
    // Members are built in declaration order, so host_ is constructed from an app_ that already
    // exists.
    testing::HostClient host_{app_};
};

// The ids are compared in order, and an empty children list means the section has no item
// resources.
TEST_F(StorageEndToEnd, TheSectionOffersItsFourOperations) {
    const json section = json::parse(app_.call("Resource", kStorage));
    ASSERT_TRUE(section.is_object()) << section;
    std::vector<std::string> ids;
    for (const json& action : section["actions"]) ids.push_back(action["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"open", "cleanup-caches", "free-synced-files",
                                             "open-disks", "open-backups"}));
    EXPECT_TRUE(section["children"].empty());
}

TEST_F(StorageEndToEnd, AnUnservedSocketShowsTheServiceUnavailableWithoutInput) {
    // The page must be open before its texts can be looked for; these appear without any input
    // event.
    ASSERT_EQ(host_.run(kStorage, "open")["state"], "completed");
    EXPECT_TRUE(host_.shows_text("Sync storage service unavailable: the service is not running on this device"));
    EXPECT_TRUE(host_.shows_text("Not available"));
    EXPECT_TRUE(host_.save_frame("settings-window-storage"));
}

// The operations run without the page open; three fail with their own texts, while open-backups
// completes because PATH leads to the script.
TEST_F(StorageEndToEnd, OperationsEndWithTheirTexts) {
    const json cleanup = host_.run(kStorage, "cleanup-caches");
    EXPECT_EQ(cleanup["state"], "failed") << cleanup;
    EXPECT_EQ(cleanup["code"], "device_local_operation_failed");
    EXPECT_EQ(cleanup["message"], "No reclaimable application cache is available.");

    const json freeing = host_.run(kStorage, "free-synced-files");
    EXPECT_EQ(freeing["state"], "failed") << freeing;
    EXPECT_EQ(freeing["message"], "No reclaimable synced files are available.");

    const json disks = host_.run(kStorage, "open-disks");
    EXPECT_EQ(disks["state"], "failed") << disks;
    EXPECT_EQ(disks["message"], "Disks is not installed");

    const json backups = host_.run(kStorage, "open-backups");
    EXPECT_EQ(backups["state"], "completed") << backups;
}

TEST_F(StorageEndToEnd, PressingOpenBackupsRunsTheTool) {
    ASSERT_EQ(host_.run(kStorage, "open")["state"], "completed");
    ASSERT_TRUE(host_.shows_text("Open Backups"));
    // The press itself answers completed, but the tool runs on its own, so the marker is polled
    // for.
    const json pressed = json::parse(app_.activate("storage.backups", "click"));
    EXPECT_EQ(pressed["state"], "completed") << pressed;
    // The loop polls up to 250 times at 20 ms each, about five seconds in all.
    for (int i = 0; i < 250 && !fs::exists(marker()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(fs::exists(marker()));
}

class AboutEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(app_.launch()) << app_.error(); }

    testing::RunningApp app_;
    testing::HostClient host_{app_};
};

TEST_F(AboutEndToEnd, ThePageShowsThisMachine) {
    ASSERT_EQ(host_.run(kAbout, "open")["state"], "completed");
    // uname fills machine with this host's hardware name, such as x86_64, and the Architecture row
    // must show exactly that.
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    ASSERT_TRUE(host_.shows_text("Architecture"));
    // The row's value follows its label among the page's texts.
    const json tree = host_.accessibility();
    std::vector<std::string> texts;
    // The lambda takes itself as its first argument so it can recurse; each node's label is pushed
    // before its children are walked, which keeps the texts in page order.
    auto walk = [&](auto& self, const json& node) -> void {
        if (node.is_array()) {
            for (const json& child : node) self(self, child);
            return;
        }
        if (node.contains("label") && node["label"].is_string()) texts.push_back(node["label"]);
        if (node.contains("children")) {
            for (const json& child : node["children"]) self(self, child);
        }
    };
    walk(walk, tree);
    const auto at = std::find(texts.begin(), texts.end(), "Architecture");
    ASSERT_NE(at, texts.end());
    // This check makes sure a text follows the label before at + 1 is read.
    ASSERT_NE(at + 1, texts.end());
    EXPECT_EQ(*(at + 1), names.machine);
    EXPECT_TRUE(host_.shows_text("Not connected"));
    // The home has no identity: the page claims none, as Users says, and still offers the
    // backup tool.
    EXPECT_TRUE(host_.shows_text("No signing identity is available."));
    EXPECT_TRUE(host_.shows_text("Create encrypted backup\u2026"));
    // The program changes a simulated device here, and the page's last row says which.
    EXPECT_TRUE(host_.shows_text("Simulated device"));
    EXPECT_TRUE(host_.shows_text((app_.home() / "state" / "device.json").string()));
    EXPECT_TRUE(host_.save_frame("settings-window-about"));
}

TEST(AboutOnTheMachine, NamesNoSimulatedDevice) {
    testing::RunningApp app;
    // With MIRN_DEVICE_STATE passed empty, the whole dumped tree is searched, so no node anywhere
    // may name a simulated device.
    ASSERT_TRUE(app.launch(std::chrono::seconds(20), {"MIRN_DEVICE_STATE="})) << app.error();
    testing::HostClient host{app};
    ASSERT_EQ(host.run(kAbout, "open")["state"], "completed");
    ASSERT_TRUE(host.shows_text("Architecture"));
    EXPECT_EQ(host.accessibility().dump().find("Simulated device"), std::string::npos);
}

}  // namespace
}  // namespace settings
