// Building, laying out and drawing the Sound page as the window does when the pane's state
// changes: every build enumerates the graph once per test button (their bindings are the whole
// Sound resource). The goals: within one 60 Hz frame (16.7 ms) on the seeded graph, and within a
// few frames with 300 outputs and 256 streams. Run with --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "collab/document.hpp"
#include "media/audio_graph.hpp"
#include "panes/sound/sound_view.hpp"
#include "sim_device/device_state.hpp"
#include "sim_device/scoped_state.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"
#include "ui/theme/theme.hpp"

namespace settings::panes::sound {
namespace {

// Adds outputs and streams to the simulated device's graph.
void grow_graph(int outputs, int streams) {
    (void)mirn::sim_device::update([&](mirn::sim_device::Json& doc) {
        mirn::sim_device::Json& audio = doc.at("audio");
        for (int i = 0; i < outputs; ++i) {
            const int id = 2000 + i;
            audio["sinks"].push_back({{"id", id}, {"route_target", id + 10000},
                                      {"node_name", "bench.out." + std::to_string(i)},
                                      {"display_name", "Output " + std::to_string(i)},
                                      {"codec", nullptr}, {"channels", 2}, {"volume", 0.5},
                                      {"muted", false}});
        }
        for (int i = 0; i < streams; ++i) {
            audio["streams"].push_back({{"id", 5000 + i}, {"name", "App " + std::to_string(i)},
                                        {"description", "Track"}, {"playback", true},
                                        {"target", nullptr}, {"volume", 0.7}, {"muted", false}});
        }
        return true;
    });
}

SoundState state_of_device() {
    SoundState state;
    state.graph = mirn::media::audio::enumerate().value_or(mirn::media::audio::AudioGraph{});
    state.lists = device_lists_from_graph(state.graph);
    state.capabilities = {true, true, true, true};
    state.diagnostics_shown = true;
    return state;
}

void build_layout_and_draw(benchmark::State& bench) {
    const SoundState state = state_of_device();
    mirn::collab::Document document;
    mirn::ui::draw::ImageSurface surface(1280, 800);
    for (auto _ : bench) {
        mirn::ui::loop::Driver driver(sound_page(state, document), mirn::ui::theme::Theme::dark(),
                                      &document);
        driver.layout({1280, 800}, 1.0);
        benchmark::DoNotOptimize(driver.draw(surface, mirn::ui::loop::Clock::now()));
    }
}

void BM_SoundPageSeededGraph(benchmark::State& bench) {
    mirn::sim_device::ScopedDeviceState device;
    build_layout_and_draw(bench);
}
BENCHMARK(BM_SoundPageSeededGraph)->Unit(benchmark::kMillisecond);

void BM_SoundPage300OutputsAnd256Streams(benchmark::State& bench) {
    mirn::sim_device::ScopedDeviceState device;
    grow_graph(297, 253);
    build_layout_and_draw(bench);
}
BENCHMARK(BM_SoundPage300OutputsAnd256Streams)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace settings::panes::sound
