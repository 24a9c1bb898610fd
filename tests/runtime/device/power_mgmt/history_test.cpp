// The battery history as the power manager keeps it on the simulated device.
#include "power_mgmt/history.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "sim_device/device_state.hpp"
#include "sim_device/scoped_state.hpp"

namespace mirn::power_mgmt::history {
namespace {

using Json = mirn::sim_device::Json;

void set_history(Json history) {
    ASSERT_TRUE(mirn::sim_device::update([&](Json& doc) {
        if (history.is_null()) {
            doc["battery"].erase("history");
        } else {
            doc["battery"]["history"] = history;
        }
        return true;
    }));
}

TEST(BatteryHistory, AFreshDeviceHoldsTwoDaysAtQuarterHourStepsEndingAtTheCurrentCharge) {
    mirn::sim_device::ScopedDeviceState device;
    const auto samples = load_battery_history();
    ASSERT_TRUE(samples) << samples.error();
    ASSERT_EQ(samples->size(), 192U);
    for (std::size_t i = 1; i < samples->size(); ++i) {
        EXPECT_EQ((*samples)[i].time - (*samples)[i - 1].time, 15 * 60) << i;
        EXPECT_GE((*samples)[i].percent, 0.0);
        EXPECT_LE((*samples)[i].percent, 100.0);
    }
    EXPECT_EQ(samples->back().percent, 78.0);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    EXPECT_LE(samples->back().time, now);
    EXPECT_GT(samples->back().time, now - 3600);
}

TEST(BatteryHistory, ReadsWhatTheDocumentHoldsSkippingMalformedSamples) {
    mirn::sim_device::ScopedDeviceState device;
    struct Case {
        const char* name;
        Json history;
        std::vector<BatterySample> expected;
    };
    const Case cases[] = {
        {"an older document without a history", Json(), {}},
        {"an empty history", Json::array(), {}},
        {"not a list", Json("yesterday"), {}},
        {"samples out of order come back oldest first",
         Json::parse(R"([{"time": 200, "percent": 50}, {"time": 100, "percent": 60.5}])"),
         {{100, 60.5}, {200, 50.0}}},
        {"a sample without a time, with a text charge, or beyond 100 is skipped",
         Json::parse(R"([{"percent": 50}, {"time": 1, "percent": "50"},
                         {"time": 2, "percent": 101}, {"time": 3, "percent": -1},
                         {"time": 4.5, "percent": 10}, {"time": 5, "percent": 40}])"),
         {{5, 40.0}}},
    };
    for (const Case& c : cases) {
        set_history(c.history);
        const auto samples = load_battery_history();
        ASSERT_TRUE(samples) << c.name << ": " << samples.error();
        EXPECT_EQ(*samples, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace mirn::power_mgmt::history
