// The battery history as the power manager keeps it on the simulated device.
#include "power_mgmt/history.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "sim_device/device_state.hpp"
#include "sim_device/scoped_state.hpp"

namespace mirn::power_mgmt::history {
namespace {

using Json = mirn::sim_device::Json;

// Sets the battery history in the simulated document, or erases it when given JSON null, so a case
// can stand for an older document that has none. The writer returns true so update saves the
// change; a declining writer leaves the file as it was.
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

// 192 steps of 900 seconds cover 48 hours. The newest sample must be stamped no later than now and
// less than an hour before it, so the seeded series ends close to the clock.
TEST(BatteryHistory, AFreshDeviceHoldsTwoDaysAtQuarterHourStepsEndingAtTheCurrentCharge) {
    mirn::sim_device::ScopedDeviceState device;
    const auto samples = load_battery_history();
    ASSERT_TRUE(samples) << samples.error();
    ASSERT_EQ(samples->size(), 192U);
    for (std::size_t i = 1; i < samples->size(); ++i) {
        // Each gap is measured between neighbours, and the index of the later sample is printed
        // with any failure.
        EXPECT_EQ((*samples)[i].time - (*samples)[i - 1].time, 15 * 60) << i;
        EXPECT_GE((*samples)[i].percent, 0.0);
        EXPECT_LE((*samples)[i].percent, 100.0);
    }
    EXPECT_EQ(samples->back().percent, 78.0);
    // Whole seconds since the epoch, the unit the sample times are compared in.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    EXPECT_LE(samples->back().time, now);
    EXPECT_GT(samples->back().time, now - 3600);
}

// Every case rewrites or erases the whole history member, so no case sees what an earlier one left
// behind.
TEST(BatteryHistory, ReadsWhatTheDocumentHoldsSkippingMalformedSamples) {
    mirn::sim_device::ScopedDeviceState device;
    struct Case {
        const char* name;
        Json history;
        std::vector<BatterySample> expected;
    };
    // A missing, empty or non-list history reads as no samples rather than as an error. In the
    // last case only {5, 40} survives: a missing time, a text charge, 101, -1 and the fractional
    // time 4.5 are each dropped.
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
        // The call is asserted to succeed in every case, because malformed input only drops
        // samples.
        ASSERT_TRUE(samples) << c.name << ": " << samples.error();
        EXPECT_EQ(*samples, c.expected) << c.name;
    }
}

// Each chart value averages a run of consecutive samples in time order and takes the time of the
// run's last sample. For example, seven samples on three values give runs of 2, 2 and 3: (0+10)/2
// = 5 at time 2, (20+40)/2 = 30 at time 4, and (30+60+90)/3 = 60 at time 7.
TEST(BatteryHistory, TheChartKeepsAtMostItsValuesEachTheMeanOfTheSamplesItStandsFor) {
    using mirn::os_actions::battery::ChargeSample;
    struct Case {
        const char* name;
        std::vector<ChargeSample> recorded;
        std::size_t points;
        std::vector<BatterySample> expected;
    };
    const Case cases[] = {
        {"fewer samples than values come as they are, oldest first",
         {{300, 30.0}, {100, 10.0}, {200, 20.0}},
         4,
         {{100, 10.0}, {200, 20.0}, {300, 30.0}}},
        {"an invalid charge is no sample", {{100, -1.0}, {200, 20.0}, {300, 101.0}}, 4, {{200, 20.0}}},
        {"six samples on three values: two each, at the later time",
         {{100, 10.0}, {200, 20.0}, {300, 30.0}, {400, 50.0}, {500, 60.0}, {600, 100.0}},
         3,
         {{200, 15.0}, {400, 40.0}, {600, 80.0}}},
        {"seven samples on three values: two, two and three",
         {{1, 0.0}, {2, 10.0}, {3, 20.0}, {4, 40.0}, {5, 30.0}, {6, 60.0}, {7, 90.0}},
         3,
         {{2, 5.0}, {4, 30.0}, {7, 60.0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chart_samples(c.recorded, c.points), c.expected) << c.name;
    }

    // A million samples, newest first, cost the chart no more than its values.
    std::vector<ChargeSample> million;
    million.reserve(1'000'000);
    // Times fall from 2,000,000 to 1,000,001, so the chart has to reorder them. Every charge is
    // 50, so every mean is 50, and the last value sits at the newest time.
    for (std::int64_t i = 0; i < 1'000'000; ++i) million.push_back({2'000'000 - i, 50.0});
    const auto chart = chart_samples(million, 320);
    // Exactly 320 values are expected, because the samples far outnumber the requested points.
    ASSERT_EQ(chart.size(), 320U);
    EXPECT_EQ(chart.back(), (BatterySample{2'000'000, 50.0}));
    EXPECT_TRUE(std::ranges::is_sorted(chart, {}, &BatterySample::time));
}

}  // namespace
}  // namespace mirn::power_mgmt::history
