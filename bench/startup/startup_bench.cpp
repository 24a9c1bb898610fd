// The whole program as a person meets it: started on an X server with a private session bus,
// timed from the spawn to its window being mapped and to the first pixels put into it; its memory
// once settled; and the time from a section switch asked over the action host to the pixels of
// the new section. Reports medians as counters (milliseconds, MiB).
//
// Figures before and after the changes that moved them (release build, Xvfb, a shared 8-core
// machine):
// - Drift over 10,000 switches (BM_SettledMemory), anonymous memory after 100, 1,000 and 10,000
//   switches: 6.35, 7.32 and 15.73 MiB before, 0.96 KiB a switch from 1,000 to 10,000; 6.25,
//   6.29 and 6.43 MiB after, 0.015 KiB a switch.
// - An idle window's wake-ups in 10 s (BM_IdleWakeups): 10 before, 0 after.
// - Map to first pixels (BM_StartToFirstPixels), medians of three runs of ten starts: 17.9, 22.0
//   and 27.5 ms before, 15.8, 17.1 and 23.1 ms after; first pixels 59.0, 57.6 and 58.7 ms before,
//   56.2, 49.9 and 56.3 ms after. Where page faults cost more (a virtual machine's took 60-235 ms
//   for the first fill) the gain is larger.
#include <benchmark/benchmark.h>
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "process_memory.hpp"
#include "support/running_app.hpp"
#include "x_watch.hpp"

namespace startup_bench {
namespace {

constexpr int kMinSide = 320;
constexpr auto kLimit = std::chrono::seconds(20);
constexpr auto kSettle = std::chrono::seconds(2);
constexpr int kSwitchesForDrift = 1000;
// A longer run shows whether what remains of a drift levels off or keeps growing.
constexpr int kSwitchesForLongDrift = 10000;
// How long an idle window is watched for wake-ups.
constexpr auto kIdleWatch = std::chrono::seconds(10);
// Memory may grow over the first switches, as each section is met once and what it keeps warms
// up; from then on it should stay flat (but see BM_SettledMemory on the stores that fill later).
constexpr int kSwitchesToWarm = 100;
const char* const kSections[] = {"settings.section:displays", "settings.section:sound",
                                 "settings.section:bluetooth", "settings.section:network"};
// The drift is read over these too: the pages that seed their controls at each visit kept what
// they wrote (Keyboard Shortcuts 3.2 KiB a visit, Notifications 1.1 KiB, Appearance 1.4 KiB).
const char* const kDriftSections[] = {
    "settings.section:displays",           "settings.section:sound",
    "settings.section:bluetooth",          "settings.section:network",
    "settings.section:external_accounts",  "settings.section:keyboard_shortcuts",
    "settings.section:appearance",         "settings.section:notifications"};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

XServer& x_server() {
    static XServer server;
    return server;
}

// The X server, a watch on it and the program on a private bus, or the reason there are none.
struct Stage {
    Stage() : watch(x_server().display()) {}
    bool usable(benchmark::State& state) {
        if (x_server().display().empty()) {
            state.SkipWithError("Xvfb did not start");
        } else if (!watch.error().empty()) {
            state.SkipWithError(watch.error().c_str());
        } else if (!app.error().empty()) {
            state.SkipWithError(app.error().c_str());
        } else {
            return true;
        }
        return false;
    }
    // Starts the program and waits for its first pixels.
    std::optional<WindowWatch::Start> start(benchmark::State& state, Clock::time_point& spawned) {
        spawned = Clock::now();
        if (!app.start(x_server().display())) {
            state.SkipWithError(app.error().c_str());
            return std::nullopt;
        }
        auto shown = watch.wait_for_window(kMinSide, Clock::now() + kLimit);
        if (!shown) state.SkipWithError("the window was not mapped and drawn in time");
        return shown;
    }
    // Starts the program and lets it settle after its window is ready.
    bool start_settled(benchmark::State& state) {
        Clock::time_point spawned;
        if (!start(state, spawned)) return false;
        if (!app.wait_ready(kLimit)) {
            state.SkipWithError(app.error().c_str());
            return false;
        }
        std::this_thread::sleep_for(kSettle);
        return true;
    }
    bool open_section(const char* resource) {
        app.proxy()
            .callMethod("Invoke")
            .onInterface(settings::testing::RunningApp::kInterface)
            .withArguments(std::string(resource), std::string("open"), std::string("{}"))
            .storeResultsTo(outcome);
        return outcome.find("\"completed\"") != std::string::npos;
    }

    WindowWatch watch;
    settings::testing::RunningApp app;
    std::string outcome;  // of the last section opened
};

// Spawn to window mapped and to first pixels; the iteration time is the first pixels.
//
// A window's new surface is untouched memory, and its first fill took about a thousand page
// faults on the UI thread; its pages are now brought in on a thread of their own while the
// first frame is laid out.
void BM_StartToFirstPixels(benchmark::State& state) {
    Stage stage;
    if (!stage.usable(state)) return;
    std::vector<double> mapped;
    std::vector<double> drawn;
    std::vector<double> map_to_pixels;
    for (auto _ : state) {
        Clock::time_point spawned;
        const auto shown = stage.start(state, spawned);
        if (!shown) return;
        mapped.push_back(ms(shown->mapped - spawned));
        drawn.push_back(ms(shown->drawn - spawned));
        map_to_pixels.push_back(ms(shown->drawn - shown->mapped));
        state.SetIterationTime(drawn.back() / 1000.0);
        state.PauseTiming();
        stage.app.stop();
        stage.watch.forget();
        state.ResumeTiming();
    }
    state.counters["mapped_ms_median"] = median(mapped);
    state.counters["first_pixels_ms_median"] = median(drawn);
    state.counters["map_to_first_pixels_ms_median"] = median(map_to_pixels);
}
BENCHMARK(BM_StartToFirstPixels)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Memory 2 s after the first pixels with the sidebar and one section drawn, then over 10,000
// section switches; the GL libraries mapped (none expected) and the threads running.
//
// What a drift shows is read from the anonymous memory (the heap and stacks) at the 100th,
// 1,000th and 10,000th switch. Two stores fill after the first hundred by design and then stay
// full: the action host keeps each outcome for its caller to poll, up to 256 per caller (this
// benchmark never polls), and the C library keeps up to seven freed blocks of each small size
// per thread for reuse, which fills a size at a time as rarer sizes are freed. Both have a fixed
// bound, so a program that keeps nothing more levels off within the first thousand switches: the
// 1,000-to-10,000 figure is the one that tells a leak.
//
// Each visit to External Accounts asks whether a Secret Service answers, over a connection of
// its own. Closing that connection before letting it go left the news of the closing in a main
// context nothing runs, with the connection and its worker, about 8 KiB a visit.
void BM_SettledMemory(benchmark::State& state) {
    Stage stage;
    if (!stage.usable(state)) return;
    for (auto _ : state) {
        if (!stage.start_settled(state)) return;
        const pid_t pid = stage.app.pid();
        state.counters["pss_mib"] = static_cast<double>(pss_kib(pid).value_or(0)) / 1024.0;
        state.counters["threads"] = static_cast<double>(thread_count(pid).value_or(0));
        const auto gl = gl_mappings(pid);
        state.counters["gl_libraries"] = static_cast<double>(gl.size());
        if (!gl.empty()) state.SetLabel("GL mapped: " + gl.front());
        long warm_kib = 0;
        long after_kib = 0;
        for (int i = 0; i < kSwitchesForLongDrift; ++i) {
            if (!stage.open_section(kDriftSections[i % std::size(kDriftSections)])) {
                const std::string error = "switch " + std::to_string(i + 1) +
                                          ": a section did not open: " + stage.outcome;
                state.SkipWithError(error.c_str());
                return;
            }
            if (i + 1 == kSwitchesToWarm) {
                std::this_thread::sleep_for(kSettle);
                warm_kib = anonymous_kib(pid).value_or(0);
                state.counters["private_after_100_switches_mib"] =
                    static_cast<double>(private_kib(pid).value_or(0)) / 1024.0;
            } else if (i + 1 == kSwitchesForDrift) {
                std::this_thread::sleep_for(kSettle);
                after_kib = anonymous_kib(pid).value_or(0);
                state.counters["private_after_switches_mib"] =
                    static_cast<double>(private_kib(pid).value_or(0)) / 1024.0;
                state.counters["pss_after_switches_mib"] =
                    static_cast<double>(pss_kib(pid).value_or(0)) / 1024.0;
                state.counters["threads_after_switches"] =
                    static_cast<double>(thread_count(pid).value_or(0));
            }
        }
        std::this_thread::sleep_for(kSettle);
        const long long_kib = anonymous_kib(pid).value_or(0);
        state.counters["anonymous_after_100_switches_mib"] = static_cast<double>(warm_kib) / 1024.0;
        state.counters["anonymous_after_switches_mib"] = static_cast<double>(after_kib) / 1024.0;
        state.counters["anonymous_after_10000_switches_mib"] =
            static_cast<double>(long_kib) / 1024.0;
        // The drift per switch in KiB of anonymous memory; flat memory reads about 0.
        state.counters["kib_per_switch_after_100"] =
            static_cast<double>(after_kib - warm_kib) / (kSwitchesForDrift - kSwitchesToWarm);
        state.counters["kib_per_switch_1000_to_10000"] =
            static_cast<double>(long_kib - after_kib) / (kSwitchesForLongDrift - kSwitchesForDrift);
        stage.app.stop();
        stage.watch.forget();
    }
}
BENCHMARK(BM_SettledMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The wake-ups of a new user's window left alone for 10 s after it settled: how often its
// threads went to sleep, which each wake-up ends in. An idle window sleeps until something
// happens. The settings document's watch looked again every second while the configuration
// folder was not there yet.
void BM_IdleWakeups(benchmark::State& state) {
    Stage stage;
    if (!stage.usable(state)) return;
    for (auto _ : state) {
        if (!stage.start_settled(state)) return;
        const pid_t pid = stage.app.pid();
        const long before = voluntary_switches(pid);
        std::this_thread::sleep_for(kIdleWatch);
        state.counters["wakeups_per_10s_idle"] =
            static_cast<double>(voluntary_switches(pid) - before);
        stage.app.stop();
        stage.watch.forget();
    }
}
BENCHMARK(BM_IdleWakeups)->Iterations(1)->Unit(benchmark::kMillisecond);

// A section opened over the action host until its pixels reach the window.
void BM_SectionSwitchToPresent(benchmark::State& state) {
    Stage stage;
    if (!stage.usable(state)) return;
    Clock::time_point spawned;
    if (!stage.start(state, spawned)) return;
    if (!stage.app.wait_ready(kLimit)) {
        state.SkipWithError(stage.app.error().c_str());
        return;
    }
    std::vector<double> switches;
    std::size_t next = 0;
    for (auto _ : state) {
        stage.watch.discard_events();
        const char* section = kSections[next++ % std::size(kSections)];
        const auto asked = Clock::now();
        auto opened = std::async(std::launch::async, [&] { return stage.open_section(section); });
        const auto drawn = stage.watch.wait_for_drawing(Clock::now() + kLimit);
        if (!opened.get() || !drawn) {
            state.SkipWithError("the section was not opened and drawn");
            return;
        }
        switches.push_back(ms(*drawn - asked));
        state.SetIterationTime(switches.back() / 1000.0);
    }
    state.counters["switch_ms_median"] = median(switches);
    stage.app.stop();
    stage.watch.forget();
}
BENCHMARK(BM_SectionSwitchToPresent)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace startup_bench
