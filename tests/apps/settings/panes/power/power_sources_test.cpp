// The Power reading made of what the power supply answers: a supply that could not be read
// offers no cap, and a history of any length reaches the page only as its chart draws it.
#include "panes/power/power_sources.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "sim_device/device_state.hpp"
#include "sim_device/scoped_state.hpp"

namespace settings::testing {
namespace {

namespace battery = mirn::os_actions::battery;
using mirn::power_mgmt::history::BatterySample;

TEST(PowerReading, ASupplyThatCouldNotBeReadIsSaidAndOffersNoCap) {
    mirn::sim_device::ScopedDeviceState device;
    panes::power::PowerSources sources = panes::power::live_power_sources();
    sources.power_supply = []() -> std::expected<panes::power::PowerSupply, std::string> {
        return std::unexpected("UPower did not answer in time");
    };
    const auto reading = panes::power::read_power(sources);
    EXPECT_FALSE(reading.battery.present);
    EXPECT_EQ(reading.battery_failure, "UPower did not answer in time");
    // The cap is not offered on a reading nobody made.
    EXPECT_EQ(reading.capability_failure, "UPower did not answer in time");
    EXPECT_FALSE(reading.capability.has_value());
    EXPECT_TRUE(reading.history.empty());
}

TEST(PowerReading, AHistoryOfAnyLengthReachesThePageAsItsChartDrawsIt) {
    mirn::sim_device::ScopedDeviceState device;
    // Ten thousand samples a minute apart, newest first, alternating between 20 and 80 %.
    ASSERT_TRUE(mirn::sim_device::update([](mirn::sim_device::Json& doc) {
        auto history = mirn::sim_device::Json::array();
        for (int i = 0; i < 10000; ++i) {
            history.push_back({{"time", 1700600000 - i * 60}, {"percent", i % 2 == 0 ? 20 : 80}});
        }
        doc["battery"]["history"] = std::move(history);
        return true;
    }));
    const auto reading = panes::power::read_power(panes::power::live_power_sources());
    ASSERT_TRUE(reading.battery.present) << reading.battery_failure.value_or("");
    ASSERT_EQ(reading.history.size(), panes::power::kChartValues);
    EXPECT_TRUE(std::ranges::is_sorted(reading.history, {}, &BatterySample::time));
    // Each value is the mean of the samples it stands for.
    for (const BatterySample& sample : reading.history) {
        EXPECT_GT(sample.percent, 40.0);
        EXPECT_LT(sample.percent, 60.0);
    }
}

}  // namespace
}  // namespace settings::testing
