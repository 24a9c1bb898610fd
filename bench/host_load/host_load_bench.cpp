// The action host under load: the real program on a private bus, eight clients calling at once.
// Each benchmark runs one batch of 10,000 calls per client and reports calls per second, the
// median and 99th-percentile latency, and the program's resident memory before the batch and
// once it is idle after it (goal: within 10 MB). The hostile one measures Snapshot latency from
// one client while another sends deep, wide and oversized arguments (goal: p99 within 100 ms).
#include <benchmark/benchmark.h>
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/resident_memory.hpp"
#include "support/running_app.hpp"

namespace {

using mirn::bench::resident_mb;
using Clock = std::chrono::steady_clock;
using settings::testing::RunningApp;

constexpr int kClients = 8;
constexpr int kCallsPerClient = 10'000;
constexpr const char* kBusName = "io.mirn.settings";
constexpr const char* kObject = "/io/mirn/settings";

// The program, started once for every benchmark and stopped at exit; none when it did not start.
RunningApp* app() {
    static const std::unique_ptr<RunningApp> running = [] {
        auto started = std::make_unique<RunningApp>();
        return started->launch() ? std::move(started) : nullptr;
    }();
    return running.get();
}

// One client's call: the method's arguments for its i-th call.
using Call = std::function<void(sdbus::IProxy&, int client, int i)>;

void answer_text(sdbus::IProxy& proxy, const char* method, const auto&... arguments) {
    std::string answer;
    proxy.callMethod(method)
        .onInterface(RunningApp::kInterface)
        .withArguments(arguments...)
        .storeResultsTo(answer);
    benchmark::DoNotOptimize(answer);
}

double percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0.0;
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(p * (values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

void run_batch(benchmark::State& state, const Call& call) {
    if (app() == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    const pid_t pid = app()->pid();
    for (auto _ : state) {
        const double before = resident_mb(pid);
        std::vector<std::vector<double>> latencies(kClients);
        std::atomic<int> failures{0};
        const auto started = Clock::now();
        std::vector<std::jthread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                auto connection = sdbus::createSessionBusConnectionWithAddress(app()->address());
                auto proxy = sdbus::createProxy(*connection, kBusName, kObject);
                latencies[c].reserve(kCallsPerClient);
                for (int i = 0; i < kCallsPerClient; ++i) {
                    const auto sent = Clock::now();
                    try {
                        call(*proxy, c, i);
                    } catch (const sdbus::Error&) {
                        ++failures;
                    }
                    latencies[c].push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
                }
            });
        }
        clients.clear();
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        // Idle for a moment, so that what the batch left behind is all that stays.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double after = resident_mb(pid);

        std::vector<double> all;
        for (auto& client : latencies) all.insert(all.end(), client.begin(), client.end());
        state.counters["calls_per_s"] = static_cast<double>(all.size()) / seconds;
        state.counters["p50_us"] = percentile(all, 0.50);
        state.counters["p99_us"] = percentile(all, 0.99);
        state.counters["rss_before_mb"] = before;
        state.counters["rss_after_mb"] = after;
        state.counters["rss_growth_mb"] = after - before;
        state.counters["failed_calls"] = failures.load();
    }
}

void BM_Snapshot(benchmark::State& state) {
    run_batch(state, [](sdbus::IProxy& proxy, int, int) { answer_text(proxy, "Snapshot"); });
}

void BM_Search(benchmark::State& state) {
    const std::string texts[] = {"blue", "net", "sound", "dis", "power", "x"};
    run_batch(state, [&](sdbus::IProxy& proxy, int, int i) {
        answer_text(proxy, "Search", texts[i % std::size(texts)]);
    });
}

void BM_StartOperation(benchmark::State& state) {
    run_batch(state, [](sdbus::IProxy& proxy, int, int i) {
        answer_text(proxy, "StartOperation", std::string("settings.open-pane"), std::uint8_t{2},
                    std::string(i % 2 == 0 ? R"("power")" : R"("sound")"));
    });
}

void BM_Dispatch(benchmark::State& state) {
    run_batch(state, [](sdbus::IProxy& proxy, int client, int i) {
        // Every call changes a value, so every call adds to the document.
        const std::string payload = R"({"SetSetting":{"key":"region.currency","value":{"Text":")" +
                                    std::to_string(client) + "-" + std::to_string(i) + R"("}}})";
        answer_text(proxy, "Dispatch", std::string("settings.action"), payload);
    });
}

// Snapshot latency for one client while another sends hostile arguments without pause.
void BM_SnapshotUnderHostileCalls(benchmark::State& state) {
    if (app() == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    const std::string deep = "{\"a\":" + std::string(75'000, '[') + std::string(75'000, ']') + "}";
    std::string wide = "{";
    for (int i = 0; i < 90'000; ++i) wide += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":0";
    wide += "}";
    const std::string variant = "{\"" + std::string(1024 * 1024 - 8, 'v') + "\":null}";
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::jthread hostile([&] {
            auto connection = sdbus::createSessionBusConnectionWithAddress(app()->address());
            auto proxy = sdbus::createProxy(*connection, kBusName, kObject);
            for (int i = 0; !done; ++i) {
                try {
                    const std::string& args = i % 3 == 0 ? deep : i % 3 == 1 ? wide : variant;
                    answer_text(*proxy, "StartOperation", std::string("settings.power-operation"),
                                std::uint8_t{1}, args);
                } catch (const sdbus::Error&) {
                }
            }
        });
        auto connection = sdbus::createSessionBusConnectionWithAddress(app()->address());
        auto proxy = sdbus::createProxy(*connection, kBusName, kObject);
        std::vector<double> latencies;
        for (int i = 0; i < 1000; ++i) {
            const auto sent = Clock::now();
            answer_text(*proxy, "Snapshot");
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        }
        done = true;
        state.counters["snapshot_p50_ms"] = percentile(latencies, 0.50);
        state.counters["snapshot_p99_ms"] = percentile(latencies, 0.99);
        state.counters["snapshot_max_ms"] = *std::max_element(latencies.begin(), latencies.end());
    }
}

}  // namespace

BENCHMARK(BM_Snapshot)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Search)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartOperation)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dispatch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SnapshotUnderHostileCalls)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
