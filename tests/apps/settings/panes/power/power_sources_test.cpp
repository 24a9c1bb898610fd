// The Power reading against a service that answers each call slowly: it waits for one
// conversation's limit, not one per source.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "panes/power/power_sources.hpp"

namespace settings::testing {
namespace {

namespace battery = mirn::os_actions::battery;
namespace power = mirn::os_actions::power;
using namespace std::chrono_literals;

// Sources that record which were asked; the battery takes `battery_takes` and fails as a
// service out of time does.
struct Asked {
    bool history = false;
    bool devices = false;
    bool capability = false;
};

panes::power::PowerSources slow_sources(Asked& asked, std::chrono::milliseconds battery_takes) {
    panes::power::PowerSources sources;
    sources.current_profile = []() -> std::expected<power::PowerProfile, std::string> {
        return std::unexpected("the power-profile service is not running on this system");
    };
    sources.available_profiles = []() -> std::expected<std::vector<power::PowerProfile>, std::string> {
        return std::unexpected("the power-profile service is not running on this system");
    };
    sources.battery = [battery_takes]() -> std::expected<battery::BatteryInfo, std::string> {
        std::this_thread::sleep_for(battery_takes);
        return std::unexpected("UPower did not answer in time");
    };
    sources.history = [&asked] {
        asked.history = true;
        return std::vector<mirn::power_mgmt::history::BatterySample>{};
    };
    sources.devices = [&asked] {
        asked.devices = true;
        return std::vector<battery::PowerDevice>{};
    };
    sources.capability =
        [&asked]() -> std::expected<std::optional<battery::ChargeCapability>, std::string> {
        asked.capability = true;
        return std::optional<battery::ChargeCapability>();
    };
    return sources;
}

TEST(PowerReading, AServiceThatUsedTheWholeLimitOnTheBatteryIsNotAskedAgain) {
    Asked asked;
    const auto reading = panes::power::read_power(slow_sources(asked, 30ms), 20ms);
    EXPECT_FALSE(asked.history);
    EXPECT_FALSE(asked.devices);
    EXPECT_FALSE(asked.capability);
    EXPECT_EQ(reading.battery_failure, "UPower did not answer in time");
    // The cap is not offered on a reading nobody made.
    EXPECT_EQ(reading.capability_failure, "UPower did not answer in time");
    EXPECT_FALSE(reading.capability.has_value());

    // Within the limit every source is asked.
    Asked in_time;
    const auto whole = panes::power::read_power(slow_sources(in_time, 0ms), 10s);
    EXPECT_TRUE(in_time.history);
    EXPECT_TRUE(in_time.devices);
    EXPECT_TRUE(in_time.capability);
    EXPECT_FALSE(whole.capability_failure.has_value());
}

}  // namespace
}  // namespace settings::testing
