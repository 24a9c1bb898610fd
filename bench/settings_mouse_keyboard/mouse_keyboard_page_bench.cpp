// Building, laying out and drawing the Mouse & Keyboard page with four active sources, as the
// window does after each input change: every control's binding comes from one resource built for
// the page over the layout catalogue the pane read once. The goal: within one 60 Hz frame
// (16.7 ms). The catalogue read alone is measured beside it: reading it for every binding, about
// thirty times a page, would not fit. Run with --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>

#include "collab/document.hpp"
#include "input/keyboard_layouts.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_view.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"
#include "ui/theme/theme.hpp"

namespace settings::panes::mouse_keyboard {
namespace {

MouseKeyboardState four_sources() {
    MouseKeyboardState state;
    state.input.keyboard_layouts = {"us", "de", "fr", "cz"};
    state.input.keyboard_layout = "de";
    state.catalogue = input::load_xkb_layouts();
    return state;
}

void BM_MouseKeyboardPageBuildLayoutAndDraw(benchmark::State& state) {
    const MouseKeyboardState page = four_sources();
    mirn::collab::Document document;
    mirn::ui::draw::ImageSurface surface(1280, 800);
    for (auto _ : state) {
        mirn::ui::loop::Driver driver(mouse_keyboard_view(page, document),
                                      mirn::ui::theme::Theme::dark(), &document);
        driver.layout({1280, 800}, 1.0);
        benchmark::DoNotOptimize(driver.draw(surface, mirn::ui::loop::Clock::now()));
    }
    state.counters["layouts"] = static_cast<double>(page.catalogue.size());
}
BENCHMARK(BM_MouseKeyboardPageBuildLayoutAndDraw)->Unit(benchmark::kMillisecond);

void BM_KeyboardLayoutCatalogueRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(input::load_xkb_layouts());
}
BENCHMARK(BM_KeyboardLayoutCatalogueRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace settings::panes::mouse_keyboard
