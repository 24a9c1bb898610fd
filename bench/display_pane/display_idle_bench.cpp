// The Displays page at rest: one turn of the loop (sync, layout, draw) with nothing to do, and
// a turn once a second, when the page looks at the display snapshot. The goals: an idle turn
// costs next to nothing, and the page asks to be woken at most once a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "collab/document.hpp"
#include "panes/displays/display_pane.hpp"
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

}  // namespace
}  // namespace settings::panes::displays
