// The window's answers while its page reads a misbehaving service: the real program, on a
// private system bus where tests/fixtures/os_actions/hostile_service.py plays NetworkManager,
// BlueZ or UPower in one of its modes (sane, 100,000 items, 1 MiB names, wrong types, silent,
// slow, vanishing, 1 MiB errors). Each benchmark opens the service's page, asks the window for
// its snapshot every 50 ms for 12 s and reports the median, 99th-percentile and slowest answer
// (goal: p99 within 100 ms, whatever the service does) and the resident memory at the end (goal:
// within 100 MB; about 45 MB with a sane service).
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "shared/mock_system_bus.hpp"
#include "support/resident_memory.hpp"
#include "support/running_app.hpp"

namespace {

using mirn::bench::resident_mb;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Service {
    const char* name;
    const char* bus_name;
    const char* section;
};
constexpr Service kServices[] = {
    {"networkmanager", "org.freedesktop.NetworkManager", "settings.section:network"},
    {"bluez", "org.bluez", "settings.section:bluetooth"},
    {"upower", "org.freedesktop.UPower", "settings.section:power"},
};
constexpr const char* kModes[] = {"sane",   "huge", "long",   "wrong",
                                  "silent", "slow", "vanish", "errors"};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::ranges::sort(values);
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void BM_PageAgainstService(benchmark::State& state) {
    const Service& service = kServices[state.range(0)];
    const char* mode = kModes[state.range(1)];
    state.SetLabel(std::string(service.name) + " " + mode);
    for (auto _ : state) {
        mirn::testing::MockSystemBus bus;
        settings::testing::RunningApp app;
        if (!bus.start_service({"/usr/bin/python3", {MIRN_HOSTILE_SERVICE, service.name, mode}},
                               service.bus_name) ||
            !app.launch(30s, {"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address()})) {
            state.SkipWithError("the service or the program did not start");
            return;
        }
        std::string outcome;
        app.proxy()
            .callMethod("Invoke")
            .onInterface(settings::testing::RunningApp::kInterface)
            .withArguments(std::string(service.section), std::string("open"), std::string("{}"))
            .storeResultsTo(outcome);
        std::vector<double> answers_ms;
        const auto started = Clock::now();
        while (Clock::now() - started < 12s) {
            const auto asked = Clock::now();
            if (!app.snapshot()) {
                state.SkipWithError("the window stopped answering");
                return;
            }
            answers_ms.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
            std::this_thread::sleep_for(50ms);
        }
        state.counters["snapshot_p50_ms"] = percentile(answers_ms, 0.50);
        state.counters["snapshot_p99_ms"] = percentile(answers_ms, 0.99);
        state.counters["snapshot_max_ms"] = percentile(answers_ms, 1.0);
        state.counters["rss_mb"] = resident_mb(app.pid());
        const auto asked = Clock::now();
        app.end(SIGTERM, 60s);
        state.counters["end_ms"] =
            std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    }
}

BENCHMARK(BM_PageAgainstService)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
