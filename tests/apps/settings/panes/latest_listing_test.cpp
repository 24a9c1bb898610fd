// The last known answer a catalogue lists: a stale answer is still given while a new load runs,
// and a load that fails keeps what was known.
#include "panes/kit/latest_listing.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/private_home.hpp"

namespace settings::panes {
namespace {

using namespace std::chrono_literals;

// Waits until the listing has kept `version` answers, 10 s at most.
bool reaches(const LatestListing<int>& listing, std::uint64_t version) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (listing.version() < version) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(LatestListing, AStaleAnswerIsGivenWhileItsRefreshRunsAndAFailedLoadKeepsIt) {
    // Shared with the loads, which may still run when the test ends.
    struct Service {
        std::atomic<int> next = 1;
        std::latch second_read{1};
        std::atomic<bool> fail = false;
    };
    auto service = std::make_shared<Service>();
    LatestListing<int> listing(
        [service] {
            if (service->fail) throw std::runtime_error("service gone");
            const int value = service->next++;
            if (value == 2) service->second_read.wait();
            return value;
        },
        0ms);

    EXPECT_EQ(listing.current(), std::nullopt);
    ASSERT_TRUE(reaches(listing, 1));

    // Stale at once: the old answer comes back while the new load waits on the service.
    std::this_thread::sleep_for(1ms);
    EXPECT_EQ(listing.current(), 1);
    EXPECT_EQ(listing.current(), 1);
    service->second_read.count_down();
    ASSERT_TRUE(reaches(listing, 2));
    EXPECT_EQ(service->next.load(), 3) << "one load at a time";

    service->fail = true;
    std::this_thread::sleep_for(1ms);
    EXPECT_EQ(listing.current(), 2);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(listing.current(), 2);
    EXPECT_EQ(listing.version(), 2U);
}

// A check judges by the latest reading only while it was read from the device as it is now: once
// the simulated device's document or the listing's own source has moved on, the reading is no
// answer for a check (it asks the device instead), while a catalogue still lists it.
TEST(LatestListing, AReadingOfADeviceThatMovedOnIsNoAnswerForACheck) {
    testing::PrivateHome home;
    std::filesystem::create_directories(home.device_file().parent_path());
    std::ofstream(home.device_file()) << "{}";
    auto source = std::make_shared<std::atomic<int>>(0);
    // The second load waits until the stale answer has been looked at, so that it cannot land
    // in between; shared with the load, which may still run when the test ends.
    struct Loads {
        std::atomic<int> count = 0;
        std::latch second{1};
    };
    auto loads = std::make_shared<Loads>();
    LatestListing<int> listing(
        [loads] {
            if (++loads->count == 2) loads->second.wait();
            return 7;
        },
        1h, [source] { return std::to_string(source->load()); });
    // Ended before the listing, which may wait for its load, on every path out of the test.
    struct Release {
        std::shared_ptr<Loads> loads;
        ~Release() {
            if (!loads->second.try_wait()) loads->second.count_down();
        }
    } release{loads};
    EXPECT_EQ(listing.latest_reading(), std::nullopt) << "nothing read yet";
    ASSERT_TRUE(reaches(listing, 1));
    EXPECT_EQ(listing.latest_reading(), 7);

    listing.remember(5, listing.source_version());
    EXPECT_EQ(listing.latest_reading(), 5);
    // Another size: another version of the document, whatever its time stamp.
    std::ofstream(home.device_file()) << "{ }";
    EXPECT_EQ(listing.latest_reading(), std::nullopt);
    EXPECT_EQ(listing.current(), 5);
    loads->second.count_down();
    ASSERT_TRUE(reaches(listing, 3));
    EXPECT_EQ(listing.latest_reading(), 7) << "read again from the present document";

    source->store(1);
    EXPECT_EQ(listing.latest_reading(), std::nullopt);
    ASSERT_TRUE(reaches(listing, 4));
    EXPECT_EQ(listing.latest_reading(), 7);
}

// An answer is kept under the version of the device it was read from, however late it comes: one
// read before the document changed is no answer for a check, and never displaces an answer read
// from the document as it is.
TEST(LatestListing, AnAnswerIsKeptUnderTheVersionItWasReadFrom) {
    testing::PrivateHome home;
    std::filesystem::create_directories(home.device_file().parent_path());
    std::ofstream(home.device_file()) << "{}";
    LatestListing<int> listing([] { return 7; }, 1h);

    const std::string before = listing.source_version();
    std::ofstream(home.device_file()) << "{ }";
    listing.remember(5, before);
    EXPECT_EQ(listing.latest_reading(), std::nullopt) << "read before the document changed";
    EXPECT_EQ(listing.current(), 5) << "a catalogue still lists it";
    ASSERT_TRUE(reaches(listing, 2));
    EXPECT_EQ(listing.latest_reading(), 7);

    listing.remember(3, before);
    EXPECT_EQ(listing.latest_reading(), 7) << "a late answer of the old document";
    EXPECT_EQ(listing.current(), 7);

    listing.remember(4, listing.source_version());
    EXPECT_EQ(listing.latest_reading(), 4);
}

}  // namespace
}  // namespace settings::panes
