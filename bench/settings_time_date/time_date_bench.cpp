// The Time & Date page from the machine's own tzdata: reading the zone state, building and
// laying out the page, and drawing the map. Each should stay well within one 60 Hz frame
// (16.7 ms). Run with --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>

#include <memory>

#include "panes/time_date/time_date_catalogue.hpp"
#include "panes/time_date/time_date_state.hpp"
#include "panes/time_date/time_date_view.hpp"
#include "panes/time_date/time_zone_map.hpp"
#include "sim_device/scoped_state.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"

namespace settings::panes::time_date {
namespace {

namespace ui = mirn::ui;

void BM_ReadTimeDateState(benchmark::State& state) {
    // The simulated device state is held for the whole benchmark, including the counter read after
    // the loop.
    mirn::sim_device::ScopedDeviceState device;
    for (auto _ : state) {
        // The state is read in full on every iteration; only the table's data pointer is passed to
        // DoNotOptimize.
        TimeDateState read = read_time_date_state({});
        benchmark::DoNotOptimize(read.table.data());
    }
    // Reads the state once more after the loop, where timing has stopped, to report how many zones
    // the table held.
    state.counters["zones"] = static_cast<double>(read_time_date_state({}).table.size());
}
BENCHMARK(BM_ReadTimeDateState)->Unit(benchmark::kMillisecond);

void BM_BuildLayoutAndDrawPage(benchmark::State& state) {
    mirn::sim_device::ScopedDeviceState device;
    // The state and clock texts are read once before the loop, so each iteration times only
    // building, layout and drawing.
    const TimeDateState read = read_time_date_state({});
    const ClockTexts clock = read_clock_texts(read.h24);
    ui::draw::ImageSurface surface(1280, 800);
    for (auto _ : state) {
        // Each iteration starts from new clock values and a new driver, so building the view is
        // measured every time.
        ClockValues values;
        ui::loop::Driver driver(time_date_view(read, clock, values), ui::theme::Theme::dark());
        driver.layout({1280, 800}, 1.0);
        benchmark::DoNotOptimize(driver.draw(surface, ui::loop::Clock::now()));
    }
}
BENCHMARK(BM_BuildLayoutAndDrawPage)->Unit(benchmark::kMillisecond);

void BM_DrawMap(benchmark::State& state) {
    mirn::sim_device::ScopedDeviceState device;
    const TimeDateState read = read_time_date_state({});
    // The binding may be absent; the emitter then stays empty and the map is built without one.
    auto binding = time_date_choice_binding(kTimezoneAction);
    std::optional<mirn::toolkit::ActionEmitter<std::string>> emitter;
    if (binding) emitter.emplace(std::move(*binding));
    // Built once, unlike the page benchmark: the loop times only layout and drawing of the same
    // map.
    ui::loop::Driver driver(
        std::make_unique<TimeZoneMap>(read.table, read.zone, std::move(emitter)),
        ui::theme::Theme::dark());
    // The surface matches the 1232 by 176 layout size used in the loop.
    ui::draw::ImageSurface surface(1232, 176);
    for (auto _ : state) {
        // The driver is reused across iterations, so the view is marked out of date before each
        // layout and draw.
        driver.invalidate();
        driver.layout({1232, 176}, 1.0);
        benchmark::DoNotOptimize(driver.draw(surface, ui::loop::Clock::now()));
    }
}
BENCHMARK(BM_DrawMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace settings::panes::time_date
