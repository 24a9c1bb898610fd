// CPU time of the process while the window sits idle for 2 s (headless, offscreen driver):
// an idle window must use none. Reported as the counter cpu_ms per idle period.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <thread>

#include "support/sample_page.hpp"
#include "ui/loop/window_loop.hpp"

namespace mirn::ui {
namespace {

double cpu_seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_IdleWindowCpu(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    {
        sample::Handles handles;
        auto target = std::make_shared<mirn::toolkit::WakeTarget>();
        auto opened = loop::WindowLoop::open({.title = "idle", .width = 1280, .height = 800},
                                             sample::page(handles), theme::Theme::dark(), {}, target);
        if (!opened) {
            state.SkipWithError(opened.error().c_str());
            SDL_Quit();
            return;
        }
        loop::WindowLoop& window = **opened;
        // Settle: the first frame and whatever the window queued when it opened.
        window.run_turn();
        while (SDL_HasEvents(0, UINT32_MAX)) window.run_turn(loop::Clock::now());

        double cpu_ms = 0.0;
        double loop_cpu_ms = 0.0;
        std::uint64_t turns = 0;
        for (auto _ : state) {
            const double before = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
            const double loop_before = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
            const auto end = loop::Clock::now() + std::chrono::seconds(2);
            while (loop::Clock::now() < end) {
                window.run_turn(end);
                ++turns;
            }
            cpu_ms += (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - before) * 1e3;
            loop_cpu_ms += (cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - loop_before) * 1e3;
        }
        state.counters["cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
        state.counters["loop_cpu_ms"] =
            benchmark::Counter(loop_cpu_ms, benchmark::Counter::kAvgIterations);
        state.counters["turns"] =
            benchmark::Counter(double(turns), benchmark::Counter::kAvgIterations);
    }
    SDL_Quit();
}
BENCHMARK(BM_IdleWindowCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same measurement around a plain 2 s sleep: what the machine charges a thread that does
// nothing, to read the idle window's figure against.
void BM_PlainSleepCpu(benchmark::State& state) {
    double cpu_ms = 0.0;
    for (auto _ : state) {
        const double before = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        cpu_ms += (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - before) * 1e3;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlainSleepCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace mirn::ui
