// The Displays page at rest: one turn of the loop (sync, layout, draw) with nothing to do, and
// a turn once a second, when the page looks at the display snapshot. The goals: an idle turn
// costs next to nothing, and the page asks to be woken at most once a second. A device document
// of 15 MiB that another program keeps changing costs the window no more than a small one: the
// page reads it on its worker (goal: under 2 ms for the turn that looks).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "collab/document.hpp"
#include "panes/displays/display_pane.hpp"
#include "sim_device/device_state.hpp"
#include "sim_device/scoped_state.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"
#include "ui/theme/theme.hpp"

namespace settings::panes::displays {
namespace {

using mirn::ui::loop::Clock;

struct IdlePage {
    mirn::sim_device::ScopedDeviceState device;
    mirn::collab::Document document;
    mirn::ui::draw::ImageSurface surface{1280, 800};
    mirn::ui::loop::Driver driver{std::make_unique<DisplaysPane>(), mirn::ui::theme::Theme::dark(),
                                  &document};

    void turn() {
        driver.sync(Clock::now());
        driver.layout({1280, 800}, 1.0);
        benchmark::DoNotOptimize(driver.draw(surface, Clock::now()));
    }

    // Until the probe has answered and the page no longer waits on it.
    void settle() {
        for (int i = 0; i < 200; ++i) {
            turn();
            const auto next = driver.next_turn(Clock::now());
            if (next && *next > Clock::now() + std::chrono::milliseconds(500)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

void BM_DisplaysIdleTurn(benchmark::State& state) {
    IdlePage page;
    page.settle();
    for (auto _ : state) page.turn();
    // How long the page lets the loop sleep after a turn, in milliseconds.
    const auto next = page.driver.next_turn(Clock::now());
    state.counters["sleep_ms"] =
        next ? std::chrono::duration<double, std::milli>(*next - Clock::now()).count() : -1.0;
}
BENCHMARK(BM_DisplaysIdleTurn)->Unit(benchmark::kMicrosecond);

// The turn in which the page looks at the device again, each time after another program
// replaced the device document with one of 15 MiB.
void BM_DisplaysLookAfterA15MiBDeviceChanged(benchmark::State& state) {
    IdlePage page;
    page.settle();
    mirn::sim_device::Json doc;
    (void)mirn::sim_device::read([&doc](const mirn::sim_device::Json& seeded) { doc = seeded; });
    doc["padding"] = mirn::sim_device::Json::array();
    for (int i = 0; i < 15'000; ++i) doc["padding"].push_back(std::string(1000, 'x'));
    int change = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc["display"]["changed_by_another_program"] = ++change;
        // As another program saves it: a whole new file in its place.
        const auto written = page.device.path().string() + ".new";
        std::ofstream(written) << doc.dump();
        std::filesystem::rename(written, page.device.path());
        // The page looks once a second; the turn after that second is the one measured.
        std::this_thread::sleep_for(std::chrono::milliseconds(1050));
        state.ResumeTiming();
        page.turn();
    }
}
BENCHMARK(BM_DisplaysLookAfterA15MiBDeviceChanged)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
}  // namespace settings::panes::displays
