// Firmware on the machine: a mock of fwupd on a system bus of the test's own, and a fake
// fwupdmgr first on PATH that logs its arguments and fails when told to.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "os_actions/firmware/firmware_backend.hpp"
#include "shared/mock_system_bus.hpp"

namespace {

using mirn::os_actions::Device;

using mirn::testing::MockSystemBus;
namespace fw = mirn::os_actions::firmware;

// Bus name under which the mock service registers.
constexpr const char* kFwupd = "org.freedesktop.fwupd";

// Two updatable devices with offers (one needing AC power and a charged battery, one a restart),
// one updatable without an offer, one not updatable; two history entries, newest second.
constexpr const char* kMachine = R"({
  "devices": [
    {"id": "dock", "name": "USB-C Dock", "version": "1.2.0", "flags": 10,
     "battery_threshold": 30,
     "releases": [{"version": "1.3.1", "description": "<p>Fixes &amp; speeds up</p><ul><li>charging</li></ul>"},
                  {"version": "1.3.0"}]},
    {"id": "uefi", "name": "System Firmware", "version": "0.1.9", "flags": 258,
     "releases": [{"version": "0.2.0"}]},
    {"id": "ssd", "name": "NVMe SSD", "version": "5.0", "flags": 2},
    {"id": "kbd", "name": "Keyboard", "version": "3", "flags": 0,
     "releases": [{"version": "4"}]}],
  "history": [
    {"name": "Touchpad", "version": "7", "installed": "8", "state": 2, "modified": 100},
    {"name": "Webcam", "version": "2.0", "installed": "2.1", "state": 3,
     "error": "device was unplugged", "modified": 200}]})";

// A fwupdmgr of the test's own, first on PATH while it lives.
class FakeClient {
  public:
    // Writes a shell script named fwupdmgr into a fresh temporary folder. The script appends its
    // arguments as one line to "calls" there; if a "fail" file exists, it prints that file to
    // stderr and exits 1. The folder is prepended to PATH, so the backend runs the script instead
    // of any installed client.
    FakeClient() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirn-fwupd-XXXXXX").string();
        // mkdtemp rewrites the pattern in place through the string's writable buffer.
        folder_ = ::mkdtemp(pattern.data());
        const auto script = folder_ / "fwupdmgr";
        std::ofstream(script)
            << "#!/bin/sh\n"
               "here=$(dirname \"$0\")\n"
               "echo \"$*\" >> \"$here/calls\"\n"
               "if [ -f \"$here/fail\" ]; then cat \"$here/fail\" >&2; exit 1; fi\n";
        // owner_all includes the execute bit the shell needs to run the script.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // Saved so the destructor can put PATH back.
        previous_ = std::getenv("PATH");
        ::setenv("PATH", (folder_.string() + ":" + previous_).c_str(), 1);
    }
    // PATH is restored before the folder goes, and removal errors are ignored so teardown cannot
    // throw.
    ~FakeClient() {
        ::setenv("PATH", previous_.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // The file is never removed, so every later run of the script fails with this text.
    void fail_with(const std::string& text) { std::ofstream(folder_ / "fail") << text; }
    // One entry per run, arguments joined by spaces; empty if the script never ran, since "calls"
    // is then never created.
    std::vector<std::string> calls() const {
        std::ifstream in(folder_ / "calls");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

  private:
    std::filesystem::path folder_;
    std::string previous_;
};

// Takes every ready event on each pass. After the stream closes or the 20 seconds run out, it
// drains once more so events queued just before closing are kept.
std::vector<fw::InstallEvent> all_events(fw::FirmwareInstallStream& stream) {
    std::vector<fw::InstallEvent> events;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stream.closed() && std::chrono::steady_clock::now() < deadline) {
        while (auto event = stream.try_next()) events.push_back(std::move(*event));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    while (auto event = stream.try_next()) events.push_back(std::move(*event));
    return events;
}

// Every test starts the fixture script as the mock service, seeded with kMachine, and installs the
// fake client. bus_ is declared first, so it outlives client_.
class FwupdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // MIRN_TEST_FIXTURES is the folder holding the mock service script.
        ASSERT_TRUE(bus_.start_mock(std::string(MIRN_TEST_FIXTURES) + "/os_actions/fwupd.py",
                                    kFwupd, kMachine))
            << bus_.error();
    }
    MockSystemBus bus_;
    FakeClient client_;
};

TEST_F(FwupdTest, OffersAreTheNewestReleaseOfEachUpdatableDevice) {
    // Only dock and uefi are offered: ssd has no releases, and kbd is not updatable despite having
    // one.
    auto updates = fw::backend(Device::system).get_firmware_updates();
    ASSERT_TRUE(updates) << updates.error().message;
    ASSERT_EQ(updates->size(), 2U);
    const fw::FirmwareUpdate& dock = (*updates)[0];
    EXPECT_EQ(dock.device_id, "dock");
    EXPECT_EQ(dock.device_name, "USB-C Dock");
    EXPECT_EQ(dock.current_version, "1.2.0");
    // The first listed release, 1.3.1, is chosen over 1.3.0.
    EXPECT_EQ(dock.target_version, "1.3.1");
    // The markup "<p>Fixes &amp; speeds up</p><ul><li>charging</li></ul>" loses its tags, decodes
    // the entity, and joins its parts with a space.
    EXPECT_EQ(dock.description, "Fixes & speeds up charging");
    EXPECT_EQ(dock.conditions, (std::vector<std::string>{"AC power must be connected",
                                                         "Battery must be at least 30%"}));
    EXPECT_FALSE(dock.restart_required);
    const fw::FirmwareUpdate& uefi = (*updates)[1];
    EXPECT_EQ(uefi.device_name, "System Firmware");
    EXPECT_TRUE(uefi.restart_required);
    EXPECT_TRUE(uefi.conditions.empty());
    // The uefi release has no description, so the field stays empty rather than an empty string.
    EXPECT_EQ(uefi.description, std::nullopt);
}

TEST_F(FwupdTest, HistoryIsNewestFirstWithVersionsStatesAndErrors) {
    auto history = fw::backend(Device::system).get_firmware_history();
    ASSERT_TRUE(history) << history.error().message;
    ASSERT_EQ(history->size(), 2U);
    // Entries are ordered by "modified", so Webcam at 200 comes before Touchpad at 100.
    EXPECT_EQ((*history)[0].device_name, "Webcam");
    EXPECT_EQ((*history)[0].state, "failed");
    EXPECT_EQ((*history)[0].previous_version, "2.0");
    EXPECT_EQ((*history)[0].installed_version, "2.1");
    EXPECT_EQ((*history)[0].error, "device was unplugged");
    EXPECT_EQ((*history)[1].device_name, "Touchpad");
    EXPECT_EQ((*history)[1].state, "success");
    EXPECT_EQ((*history)[1].error, std::nullopt);
}

TEST_F(FwupdTest, RefreshRunsTheClientAndPassesOnItsFailure) {
    ASSERT_TRUE(fw::backend(Device::system).refresh_firmware_metadata());
    // A successful refresh runs the client exactly once with these arguments.
    EXPECT_EQ(client_.calls(), (std::vector<std::string>{"refresh --force"}));
    client_.fail_with("Failed to download metadata: Could not resolve host\n");
    auto refreshed = fw::backend(Device::system).refresh_firmware_metadata();
    ASSERT_FALSE(refreshed);
    // The client's stderr becomes the message with its trailing newline removed.
    EXPECT_EQ(refreshed.error().message, "Failed to download metadata: Could not resolve host");
}

TEST_F(FwupdTest, InstallUpdatesEachDeviceInTurnAndEndsWithTheRestartTheyNeed) {
    auto updates = fw::backend(Device::system).get_firmware_updates();
    ASSERT_TRUE(updates);
    auto stream = fw::backend(Device::system).start_firmware_install(*updates);
    ASSERT_TRUE(stream);
    const auto events = all_events(*stream);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(std::get<fw::InstallStarted>(events.front()).count, 2U);
    const auto* finished = std::get_if<fw::InstallFinished>(&events.back());
    ASSERT_NE(finished, nullptr);
    EXPECT_TRUE(finished->restart_required);
    // Devices are updated one client run at a time, in offer order, each with the same flags.
    EXPECT_EQ(client_.calls(),
              (std::vector<std::string>{"update dock --assume-yes --no-reboot-check",
                                        "update uefi --assume-yes --no-reboot-check"}));
    std::uint8_t last = 0;
    for (const auto& event : events) {
        if (const auto* progress = std::get_if<fw::InstallProgress>(&event)) {
            EXPECT_GE(progress->percent, last);
            last = progress->percent;
        }
    }
    // Progress across both devices never goes backwards and ends at 100.
    EXPECT_EQ(last, 100);
}

// The client's reason is said whatever lines without words it ends with.
TEST_F(FwupdTest, AFailedDeviceEndsTheInstallationWithTheClientsWords) {
    const struct {
        const char* name;
        std::string said;
    } cases[] = {
        {"the reason alone", "Device requires AC power to be connected\n"},
        {"a pointer to the documentation after it",
         "Device requires AC power to be connected\nSee https://fwupd.org/docs for details.\n"},
        {"a line of terminal colours and tabs after it",
         "Device requires AC power to be connected\n\x1b[0m\t\r\n"},
    };
    // The fail file is overwritten for each case, so only the current text applies.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client_.fail_with(c.said);
        // The client was run once per case, so the first failing device ends the install before
        // uefi is tried.
        const std::size_t calls_before = client_.calls().size();
        auto updates = fw::backend(Device::system).get_firmware_updates();
        ASSERT_TRUE(updates);
        auto stream = fw::backend(Device::system).start_firmware_install(*updates);
        ASSERT_TRUE(stream);
        const auto events = all_events(*stream);
        const auto* failed = std::get_if<fw::InstallFailed>(&events.back());
        ASSERT_NE(failed, nullptr);
        // Only the first line of the client's output is kept, prefixed with the device name;
        // trailing lines without words or with a pointer elsewhere are dropped.
        EXPECT_EQ(failed->message, "USB-C Dock: Device requires AC power to be connected");
        EXPECT_EQ(client_.calls().size(), calls_before + 1);
    }
}

// A bus with no fwupd on it: every operation gives the same text. The install still returns a
// stream, which ends in failure without ever running the client.
TEST(FwupdMissing, EveryOperationSaysTheServiceIsNotRunning) {
    MockSystemBus bus;
    // A non-empty address shows the bus itself started, so the failures below come from fwupd
    // being absent.
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    FakeClient client;
    const std::string missing = "fwupd is not running on this system";
    auto updates = fw::backend(Device::system).get_firmware_updates();
    ASSERT_FALSE(updates);
    EXPECT_EQ(updates.error().message, missing);
    auto history = fw::backend(Device::system).get_firmware_history();
    ASSERT_FALSE(history);
    EXPECT_EQ(history.error().message, missing);
    auto refreshed = fw::backend(Device::system).refresh_firmware_metadata();
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(refreshed.error().message, missing);
    auto stream = fw::backend(Device::system)
                      .start_firmware_install({fw::FirmwareUpdate{
                          "dock", "USB-C Dock", {}, "1.0", "1.1", std::nullopt, false}});
    ASSERT_TRUE(stream);
    const auto events = all_events(*stream);
    const auto* failed = std::get_if<fw::InstallFailed>(&events.back());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->message, missing);
    EXPECT_TRUE(client.calls().empty());
}

}  // namespace
