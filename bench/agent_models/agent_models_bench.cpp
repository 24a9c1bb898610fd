// The window keeps answering while the model manager works: with an installation that takes
// five seconds in flight, how long the program takes to answer Snapshot(). It should stay
// within one frame (16 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "../../tests/apps/settings/support/fake_model_manager.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace {

void BM_SnapshotDuringInstall(benchmark::State& state) {
    settings::testing::FakeModelManager fake;
    fake.sleep("install", 5);
    settings::testing::RunningApp app;
    if (!app.launch(std::chrono::seconds(20), {"PATH=" + fake.path_value()})) {
        state.SkipWithError(app.error().c_str());
        return;
    }
    (void)settings::testing::invoke(app, "settings.section:agent_models", "open", "{}");
    // Let the first snapshot arrive, then start the slow installation without waiting for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    (void)settings::testing::start_operation(app, "settings.agent-model-operation",
                                             settings::testing::kEffect,
                                             R"({"Install":{"id":"qwen3-8b","revision":"r2"}})");
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(app.snapshot());
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(4)) break;
    }
}
BENCHMARK(BM_SnapshotDuringInstall)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
