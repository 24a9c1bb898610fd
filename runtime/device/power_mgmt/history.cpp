/*
 * Turns the battery service's recorded charge samples into samples a page can draw, dropping
 * impossible charges and ordering the rest by time. load_battery_history does this for the whole
 * record and passes on the service's error text. chart_samples splits a longer record into
 * `points` consecutive runs and keeps each run's mean.
 */
#include "power_mgmt/history.hpp"

#include <algorithm>

namespace mirn::power_mgmt::history {
namespace {

std::vector<BatterySample> oldest_first(
    const std::vector<mirn::os_actions::battery::ChargeSample>& recorded) {
    std::vector<BatterySample> samples;
    samples.reserve(recorded.size());
    // The test is written negated so that a NaN charge, for which both comparisons are false, is
    // dropped too.
    for (const auto& sample : recorded) {
        // A charge outside 0 to 100 is no charge this page can draw.
        if (!(sample.percent >= 0.0 && sample.percent <= 100.0)) continue;
        samples.push_back(BatterySample{sample.time, sample.percent});
    }
    // The sort is stable, so samples with the same time keep their recorded order.
    std::ranges::stable_sort(samples, {}, &BatterySample::time);
    return samples;
}

}  // namespace

std::expected<std::vector<BatterySample>, std::string> load_battery_history() {
    auto recorded = mirn::os_actions::battery::charge_history();
    if (!recorded) return std::unexpected(std::move(recorded.error().message));
    return oldest_first(*recorded);
}

std::vector<BatterySample> chart_samples(
    const std::vector<mirn::os_actions::battery::ChargeSample>& recorded, std::size_t points) {
    std::vector<BatterySample> samples = oldest_first(recorded);
    if (samples.size() <= points) return samples;
    std::vector<BatterySample> chart;
    chart.reserve(points);
    for (std::size_t value = 0; value < points; ++value) {
        // The samples [begin, end) fall on this value; every value has at least one.
        const std::size_t begin = value * samples.size() / points;
        const std::size_t end = (value + 1) * samples.size() / points;
        double sum = 0.0;
        for (std::size_t i = begin; i < end; ++i) sum += samples[i].percent;
        chart.push_back({samples[end - 1].time, sum / static_cast<double>(end - begin)});
    }
    return chart;
}

}  // namespace mirn::power_mgmt::history
