// Building, laying out and drawing the Power page with a month of battery history (2,880
// samples at 15-minute steps), as the window does when the pane's state changes. The goal:
// within one 60 Hz frame (16.7 ms). Run with --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>

#include "collab/document.hpp"
#include "panes/power/power_view.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"
#include "ui/theme/theme.hpp"

namespace settings::panes::power {
namespace {

constexpr int kMonthOfSamples = 30 * 24 * 4;

PowerReading month_of_history() {
    PowerReading reading;
    reading.battery.present = true;
    reading.battery.percentage = 78;
    reading.battery.state = mirn::os_actions::battery::ChargeState::Discharging;
    reading.battery.energy_wh = 37.1;
    reading.battery.energy_full_wh = 47.5;
    reading.battery.energy_full_design_wh = 57.0;
    reading.battery.energy_rate_w = 7.9;
    reading.battery.cycle_count = 214;
    for (int i = 0; i < kMonthOfSamples; ++i) {
        // A day of use and a night on the charger, again and again.
        const double percent = 100.0 - static_cast<double>((i * 3) % 80);
        reading.history.push_back({static_cast<std::int64_t>(i) * 900, percent});
    }
    reading.capability = mirn::os_actions::battery::ChargeCapability{
        {60, 80, 100}, 100, mirn::os_actions::battery::ChargeControlKind::KernelStartStop};
    reading.profiles.available = {mirn::os_actions::power::PowerProfile::PowerSaver,
                                  mirn::os_actions::power::PowerProfile::Balanced,
                                  mirn::os_actions::power::PowerProfile::Performance};
    reading.devices = {{"BAT0", "5B10W51867", "battery", false, 78, "discharging"},
                       {"ups_hiddev0", "Back-UPS ES 700", "ups", true, 100, "fully-charged"}};
    return reading;
}

void BM_PowerPageBuildLayoutAndDraw(benchmark::State& state) {
    const PowerReading reading = month_of_history();
    const PowerPrefs prefs;
    const std::optional<std::string> notice = "Balanced is now active.";
    const std::optional<std::string> no_refusal;
    const std::optional<std::string> no_charge_notice;
    mirn::collab::Document document;
    mirn::ui::draw::ImageSurface surface(1280, 800);
    for (auto _ : state) {
        mirn::ui::loop::Driver driver(power_page({reading, prefs, notice, no_refusal, no_charge_notice, document}),
                                      mirn::ui::theme::Theme::dark(), &document);
        driver.layout({1280, 800}, 1.0);
        benchmark::DoNotOptimize(driver.draw(surface, mirn::ui::loop::Clock::now()));
    }
}
BENCHMARK(BM_PowerPageBuildLayoutAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace settings::panes::power
