/*
 * Loads battery charge samples from the simulated device document. The read callback walks
 * battery.history, turning each valid entry into a sample through sample_of and silently dropping
 * the rest. A missing or non-array history leaves the list empty. A failed read returns its
 * message; otherwise the samples come back ordered by time.
 */
#include "mirn_power_mgmt/history.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "sim_device/device_state.hpp"

namespace mirn_power_mgmt::history {
namespace {

using Json = sim_device::Json;

// A sample with a whole time and a finite charge; anything else is skipped.
std::optional<BatterySample> sample_of(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto time = entry.find("time");
    auto percent = entry.find("percent");
    if (time == entry.end() || !time->is_number_integer() || percent == entry.end() ||
        !percent->is_number()) {
        return std::nullopt;
    }
    const double value = percent->get<double>();
    // The negated range test also rejects NaN, which fails both comparisons.
    if (!(value >= 0.0 && value <= 100.0)) return std::nullopt;
    return BatterySample{time->get<std::int64_t>(), value};
}

}  // namespace

std::expected<std::vector<BatterySample>, std::string> load_battery_history() {
    std::vector<BatterySample> samples;
    auto read = sim_device::read([&](const Json& doc) {
        auto battery = doc.find("battery");
        if (battery == doc.end() || !battery->is_object()) return;
        auto history = battery->find("history");
        if (history == battery->end() || !history->is_array()) return;
        samples.reserve(history->size());
        for (const Json& entry : *history) {
            if (auto sample = sample_of(entry)) samples.push_back(*sample);
        }
    });
    if (!read) return std::unexpected(read.error().message);
    // The sort is stable, so samples with equal times keep document order: times 5, 3, 5 give 3,
    // then the two 5s as listed.
    std::ranges::stable_sort(samples, {}, &BatterySample::time);
    return samples;
}

}  // namespace mirn_power_mgmt::history
