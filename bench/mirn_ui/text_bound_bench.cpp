// Laying out a text nobody bounded: one unbroken run of the given length wrapped into a column
// as narrow as the sidebar, the costliest shape for line breaking. Past 1,024 code points only
// the shortened text is laid out, so the cost stops growing there.
#include <benchmark/benchmark.h>

#include <string>

#include "ui/text/text_renderer.hpp"

namespace {

void BM_WrapUnbrokenText(benchmark::State& state) {
    const mirn::ui::text::TextRenderer renderer;
    std::string text(static_cast<std::size_t>(state.range(0)), 'q');
    std::size_t round = 0;
    for (auto _ : state) {
        // A new text every round, changed at its start, so that no measurement is cached.
        ++round;
        for (std::size_t i = 0; i < 4 && i < text.size(); ++i) {
            text[i] = static_cast<char>('a' + (round >> (5 * i)) % 26);
        }
        benchmark::DoNotOptimize(renderer.measure(text, {.size = 13}, 200.0));
    }
}
BENCHMARK(BM_WrapUnbrokenText)
    ->Arg(10)
    ->Arg(1'000)
    ->Arg(4'096)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
