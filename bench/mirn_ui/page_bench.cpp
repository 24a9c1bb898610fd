// Layout plus draw of a settings page and of the navigation list, as the window loop does
// them after a resize or a change of section. Run with --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "support/sample_page.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"
#include "ui/widget/column.hpp"

namespace mirn::ui {
namespace {

void full_frame(benchmark::State& state, std::unique_ptr<mirn::toolkit::Widget> root, double width,
                double height) {
    loop::Driver driver(std::move(root), theme::Theme::dark());
    draw::ImageSurface surface(static_cast<int>(width), static_cast<int>(height));
    for (auto _ : state) {
        driver.invalidate();
        driver.layout({width, height}, 1.0);
        benchmark::DoNotOptimize(driver.draw(surface, loop::Clock::now()));
    }
}

void BM_PageLayoutAndDraw(benchmark::State& state) {
    sample::Handles handles;
    full_frame(state, sample::page(handles), 1280, 800);
}
BENCHMARK(BM_PageLayoutAndDraw)->Unit(benchmark::kMillisecond);

void BM_PageLayoutOnly(benchmark::State& state) {
    sample::Handles handles;
    loop::Driver driver(sample::page(handles), theme::Theme::dark());
    for (auto _ : state) {
        driver.invalidate();
        benchmark::DoNotOptimize(driver.layout({1280, 800}, 1.0));
    }
}
BENCHMARK(BM_PageLayoutOnly)->Unit(benchmark::kMillisecond);

void BM_SidebarRows22LayoutAndDraw(benchmark::State& state) {
    full_frame(state, sample::navigation(22), 264, 800);
}
BENCHMARK(BM_SidebarRows22LayoutAndDraw)->Unit(benchmark::kMillisecond);

// A page of switches that cannot be used yet, each faded as a disabled control is: the fade's
// cost grows with the control, never with the window.
void BM_DisabledSwitchesFrame(benchmark::State& state) {
    auto column = std::make_unique<widget::Column>();
    for (int i = 0; i < 12; ++i) {
        auto toggle = std::make_unique<controls::Toggle>("Switch " + std::to_string(i), i % 2 == 0);
        toggle->set_enabled(false);
        column->push(std::move(toggle));
    }
    full_frame(state, std::move(column), 1280, 800);
}
BENCHMARK(BM_DisabledSwitchesFrame)->Unit(benchmark::kMillisecond);

// A value changes on an otherwise settled page: only the damaged widgets repaint.
void BM_PageValueChangeFrame(benchmark::State& state) {
    sample::Handles handles;
    loop::Driver driver(sample::page(handles), theme::Theme::dark());
    draw::ImageSurface surface(1280, 800);
    driver.layout({1280, 800}, 1.0);
    driver.draw(surface, loop::Clock::now());
    float fraction = 0.0F;
    for (auto _ : state) {
        fraction = fraction > 0.9F ? 0.0F : fraction + 0.01F;
        handles.progress->set_fraction(fraction);
        driver.layout({1280, 800}, 1.0);
        benchmark::DoNotOptimize(driver.draw(surface, loop::Clock::now()));
    }
}
BENCHMARK(BM_PageValueChangeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirn::ui
