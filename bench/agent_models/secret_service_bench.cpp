// The window and the start while the Secret Service holds its calls: the real program on a private
// bus where tests/shared/held_secret_service.hpp owns the service's name, with an API key sealed
// under the local key file, so that the start moves it into the service and a "Replace key" press
// asks the service too. Modes: no Secret Service, one that never answers, one that answers after
// 30 s. Each run reports how long the start takes until the window answers, how long the press's
// Activate takes to answer, and the median, 99th-percentile and slowest Snapshot() answer, asked
// every 50 ms for 35 s with Agent Models open.
//
// Budgets, whatever the service does: the start as fast as without a Secret Service, Activate and
// every Snapshot within 100 ms. Before, the start waited 2.5 s for a service that did not answer,
// the page froze about a second per provider at each build and the press held Activate 2.1 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared/held_secret_service.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kSection = "settings.section:agent_models";
constexpr const char* kModes[] = {"none", "never answers", "answers after 30 s"};

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::ranges::sort(values);
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Adds a provider and saves its key while no Secret Service stands: the local key file seals it.
bool seal_a_key_locally(settings::testing::RunningApp& app) {
    if (!app.launch(30s)) return false;
    settings::testing::finished(app, settings::testing::invoke(app, kSection, "open", "{}"));
    settings::testing::finished(app,
                                settings::testing::invoke(app, kSection, "add-anthropic", "{}"));
    settings::testing::activate(app, "agent-models-api-key-anthropic", "set-value", "sk-old");
    const auto saved = settings::testing::finished(
        app, settings::testing::activate(app, "agent-models-set-api-key-anthropic", "click", ""));
    app.stop();
    return saved["state"] == "completed";
}

void BM_AgainstSecretService(benchmark::State& state) {
    const auto mode = state.range(0);
    state.SetLabel(kModes[mode]);
    for (auto _ : state) {
        settings::testing::RunningApp app;
        if (!seal_a_key_locally(app)) {
            state.SkipWithError("the key could not be saved");
            return;
        }
        std::optional<mirn::testing::HeldSecretService> service;
        if (mode != 0) {
            service.emplace(app.home() / "held-keyring", app.address());
            if (!service->running()) {
                state.SkipWithError(service->error().c_str());
                return;
            }
        }
        const auto start = Clock::now();
        if (!app.launch(60s)) {
            state.SkipWithError("the program did not start");
            return;
        }
        state.counters["start_ms"] = ms_since(start);
        settings::testing::invoke(app, kSection, "open", "{}");
        settings::testing::activate(app, "agent-models-api-key-anthropic", "set-value", "sk-new");
        const auto pressed = Clock::now();
        settings::testing::activate(app, "agent-models-set-api-key-anthropic", "click", "");
        state.counters["press_ms"] = ms_since(pressed);

        std::vector<double> answers_ms;
        const auto open = Clock::now();
        bool answered = false;
        while (Clock::now() - open < 35s) {
            if (mode == 2 && !answered && Clock::now() - open >= 30s) {
                service->answer();
                answered = true;
            }
            const auto asked = Clock::now();
            if (!app.snapshot()) {
                state.SkipWithError("the window stopped answering");
                return;
            }
            answers_ms.push_back(ms_since(asked));
            std::this_thread::sleep_for(50ms);
        }
        state.counters["snapshot_p50_ms"] = percentile(answers_ms, 0.50);
        state.counters["snapshot_p99_ms"] = percentile(answers_ms, 0.99);
        state.counters["snapshot_max_ms"] = percentile(answers_ms, 1.0);
    }
}

BENCHMARK(BM_AgainstSecretService)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
