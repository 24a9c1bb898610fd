/*
 * Tests the firmware operations against the simulated device document: listed offers and history,
 * metadata refresh, refusal of installs whose conditions are unmet or whose offers are stale, and
 * the event stream an install produces. start_firmware_install returns a stream that drain() polls
 * until it closes. The offers and history are then read again to see what the install wrote.
 */
#include "os_actions/firmware/firmware.hpp"

#include <chrono>
#include <thread>

#include "../device_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using os_actions_test::Json;
namespace firmware = mirn::os_actions::firmware;

using FirmwareTest = os_actions_test::DeviceTest;

// Polls until the stream closes or 10 seconds pass, sleeping 5 ms whenever no event is ready.
std::vector<firmware::InstallEvent> drain(firmware::FirmwareInstallStream& stream) {
    std::vector<firmware::InstallEvent> events;
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!stream.closed() && std::chrono::steady_clock::now() < give_up) {
        if (auto event = stream.try_next()) {
            events.push_back(std::move(*event));
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    return events;
}

TEST_F(FirmwareTest, UpdatesAndHistoryDescribeTheDevices) {
    auto updates = firmware::get_firmware_updates();
    ASSERT_TRUE(updates);
    ASSERT_EQ(updates->size(), 2U);
    EXPECT_EQ((*updates)[0].device_name, "System Firmware");
    EXPECT_EQ((*updates)[0].current_version, "1.38");
    EXPECT_EQ((*updates)[0].target_version, "1.41");
    EXPECT_EQ((*updates)[0].conditions, (std::vector<std::string>{"AC power must be connected",
                                                                  "Battery must be at least 30%"}));
    EXPECT_TRUE((*updates)[1].conditions.empty());

    auto history = firmware::get_firmware_history();
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 2U);
    EXPECT_EQ((*history)[1].error, "device was not in bootloader mode");
    EXPECT_EQ((*history)[1].installed_version, std::nullopt);
}

TEST_F(FirmwareTest, RefreshNeedsTheInternet) {
    ASSERT_TRUE(firmware::refresh_firmware_metadata());
    // A successful refresh records when it happened as a string member.
    EXPECT_TRUE(document().at("firmware").at("metadata_refreshed").is_string());

    // With airplane mode on and wired off, the device has no internet connection.
    edit([](Json& doc) {
        doc.at("network")["airplane_mode"] = true;
        doc.at("network").at("wired")["enabled"] = false;
    });
    EXPECT_EQ(firmware::refresh_firmware_metadata().error().text(),
              "firmware metadata could not be downloaded: the device has no internet connection");
}

TEST_F(FirmwareTest, InstallRefusesUnmetConditionsAndStaleOffers) {
    auto updates = *firmware::get_firmware_updates();
    EXPECT_EQ(firmware::start_firmware_install({}).error().text(),
              "there are no firmware updates to install");
    // The first unmet condition of the first offer is reported, prefixed with that device's name.
    EXPECT_EQ(firmware::start_firmware_install(updates).error().text(),
              "System Firmware: connect AC power before installing");

    // A charging state satisfies the AC condition, so the 20% battery level, below the 30% floor,
    // is reported next.
    edit([](Json& doc) {
        doc.at("battery")["state"] = "charging";
        doc.at("battery")["percentage"] = 20;
    });
    EXPECT_EQ(firmware::start_firmware_install(updates).error().text(),
              "System Firmware: charge the battery to at least 30% first");

    // A target that no longer matches any current offer is refused as stale.
    updates[1].target_version = "30.00";
    EXPECT_EQ(firmware::start_firmware_install({updates[1]}).error().text(),
              "the update for Thunderbolt Controller is no longer offered");
}

TEST_F(FirmwareTest, InstallReportsProgressAndWritesTheNewVersions) {
    // Only the AC condition needs changing; the seeded battery level already meets the floor,
    // since the install goes through.
    edit([](Json& doc) { doc.at("battery")["state"] = "charging"; });
    auto stream = firmware::start_firmware_install(*firmware::get_firmware_updates());
    ASSERT_TRUE(stream) << stream.error().text();

    const auto events = drain(*stream);
    // At minimum: a start event, one progress event and a finish event.
    ASSERT_GE(events.size(), 3U);
    ASSERT_TRUE(std::holds_alternative<firmware::InstallStarted>(events.front()));
    EXPECT_EQ(std::get<firmware::InstallStarted>(events.front()).count, 2U);
    std::uint8_t last = 0;
    // Every event between the first and the last must be progress, never going backwards, and
    // ending at 100.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        const auto& progress = std::get<firmware::InstallProgress>(events[i]);
        EXPECT_GE(progress.percent, last);
        last = progress.percent;
    }
    EXPECT_EQ(last, 100);
    ASSERT_TRUE(std::holds_alternative<firmware::InstallFinished>(events.back()));
    EXPECT_TRUE(std::get<firmware::InstallFinished>(events.back()).restart_required);

    EXPECT_TRUE(firmware::get_firmware_updates()->empty());
    auto history = *firmware::get_firmware_history();
    // Two new entries are added to the two seeded ones, newest first, so the device installed last
    // heads the list.
    ASSERT_EQ(history.size(), 4U);
    EXPECT_EQ(history[0].device_name, "Thunderbolt Controller");
    EXPECT_EQ(history[0].installed_version, "31.00");
    EXPECT_EQ(history[1].previous_version, "1.38");
    EXPECT_EQ(document().at("firmware").at("devices")[0].at("version"), "1.41");
}

// The stream is destroyed at the end of the scope, and the updates are already gone right after,
// so dropping it does not abandon the write.
TEST_F(FirmwareTest, DroppingTheStreamStillFinishesTheWrite) {
    edit([](Json& doc) { doc.at("battery")["state"] = "charging"; });
    {
        auto stream = firmware::start_firmware_install(*firmware::get_firmware_updates());
        ASSERT_TRUE(stream);
    }
    EXPECT_TRUE(firmware::get_firmware_updates()->empty());
}

}  // namespace
