// The window's answers while its page reads a misbehaving service: the real program, on a
// private system bus where tests/fixtures/os_actions/hostile_service.py plays NetworkManager,
// BlueZ, UPower or power-profiles-daemon in one of its modes (sane, 100,000 items, 1 MiB names,
// wrong types, silent, slow, vanishing, 1 MiB errors; a huge UPower also answers a charge history
// of 1,000,000 points, 24 MB in one answer; a huge power-profiles-daemon lists 100,000 programs
// holding a profile). Each benchmark opens the service's page, asks the window for
// its snapshot every 50 ms for 12 s and reports the median, 99th-percentile and slowest answer,
// the resident memory at the end and how long the program takes to end on SIGTERM.
//
// Budgets, whatever the service does: p99 and the slowest answer within 100 ms (a BlueZ that
// did not answer held the window 5-10 s, a 1 MiB name 0.5-2.5 s; 256 networks and profiles laid
// the whole page out again at every answer); resident memory within 100 MB (UPower's 100,000
// devices took 650 MB); ending within 1 s (a slow NetworkManager kept it 270 s).
// Measured (RelWithDebInfo, 8 cores, load average 2): p50 1.1-2.6 ms, p99 2.7-10.4 ms, slowest
// 4-23 ms (the huge lists' 19-23 ms is the turn that builds their page); 36-40 MB with a sane,
// wrong, silent, slow, vanishing or failing service, 51-59 MB with 1 MiB names, 52-76 MB with
// 100,000 items (BlueZ the most); ending 10-26 ms, 0.6 s while a call to a slow or silent
// service is in flight.
// UPower's million-point history (two runs each, load average 10-20): while the whole answer was
// turned into samples and handed to the page, which copied and drew every one of them on the
// interface thread, p99 3.2-3.8 s, slowest 3.3-5.2 s, 160-199 MB, ending 3.1-3.8 s; read to the
// points asked for and reduced on the worker to the chart's 320 values, p99 8-11 ms, slowest
// 12-20 ms, 52 MB, ending 10-11 ms. UPower's 1 MiB names: 57 MB (both runs) while each was copied
// whole into the properties read, 48-52 MB once each is cut to 200 characters as it is read.
// power-profiles-daemon (load average 15-20): while its 100,000 holds were turned into values and
// each became a line of the page, the memory climbed to 578 MB and one answer took 36 s, and
// 1 MiB reasons made one accessible label of 2 million characters; read to the first 256 holds,
// each text cut to 200 characters, as the answer is read: p99 9-11 ms, slowest 16-24 ms, 60 MB
// with 100,000 holds, 45 MB with 1 MiB texts, 38-40 MB otherwise; ending 28-46 ms, 0.6 s while a
// call to a slow or silent service is in flight.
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
    {"powerprofiles", "org.freedesktop.UPower.PowerProfiles", "settings.section:power"},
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
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
