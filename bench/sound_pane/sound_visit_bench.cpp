// What a visit to the Sound page waits for on a real PipeWire with WirePlumber (started by the
// benchmark in a folder of its own): the worker's whole first reading (the graph, the preferred
// defaults, the levels, the runtime's capabilities), and the first report of the watch that
// follows the graph afterwards. Both run off the interface thread; the page shows the last
// visit's reading meanwhile. The goal: the new values within a tenth of a second.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "media/audio_graph.hpp"
#include "media/pipewire.hpp"
#include "panes/sound/audio_backend.hpp"
#include "panes/sound/sound_state.hpp"
#include "shared/pipewire_session.hpp"

namespace settings::panes::sound {
namespace {

using mirn::testing::PipeWireSession;

void BM_SoundVisitFirstReading(benchmark::State& state) {
    PipeWireSession pipewire;
    if (!pipewire.ready()) {
        state.SkipWithError(pipewire.error().c_str());
        return;
    }
    // The page's preferences come from the session's folder, never the machine's home.
    ::setenv("XDG_CONFIG_HOME", (pipewire.folder() / "config").c_str(), 1);
    const AudioBackend backend = default_audio_backend();
    for (auto _ : state) {
        const SoundReading reading = read_sound(backend);
        if (reading.graph_failure || !reading.output_read) {
            state.SkipWithError(reading.graph_failure.value_or("no level was read").c_str());
            return;
        }
        benchmark::DoNotOptimize(reading.output_volume);
    }
}
BENCHMARK(BM_SoundVisitFirstReading)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoundWatchFirstReport(benchmark::State& state) {
    PipeWireSession pipewire;
    if (!pipewire.ready()) {
        state.SkipWithError(pipewire.error().c_str());
        return;
    }
    for (auto _ : state) {
        std::mutex lock;
        std::condition_variable reported;
        bool graph = false;
        auto watch = mirn::media::pipewire::watch_graph(
            [&](mirn::media::audio::GraphReading reading) {
                std::lock_guard guard(lock);
                graph = reading.has_value();
                reported.notify_all();
            });
        std::unique_lock held(lock);
        if (!reported.wait_for(held, std::chrono::seconds(10), [&] { return graph; })) {
            state.SkipWithError("the watch reported no graph");
            return;
        }
        held.unlock();
        state.PauseTiming();
        watch.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SoundWatchFirstReport)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace settings::panes::sound
