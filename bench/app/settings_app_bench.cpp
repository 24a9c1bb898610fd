// Speed of the application's frame: start to first frame, a section switch, a search keystroke.
// Run with SDL_VIDEODRIVER=offscreen for the first-frame case.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/launch.hpp"
#include "app/settings_app.hpp"
#include "mirn_ui/draw/image_surface.hpp"
#include "mirn_ui/loop/driver.hpp"
#include "mirn_ui/loop/window_loop.hpp"

namespace {

using settings::Section;
using settings::SettingsApp;

// Preferences and accounts come from an empty folder of the benchmark's own.
void use_scratch_config() {
    static const std::filesystem::path root = [] {
        auto dir = std::filesystem::temp_directory_path() / "settings-app-bench";
        std::filesystem::create_directories(dir);
        return dir;
    }();
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
}

struct Frame {
    Frame() : driver(settings::create_settings_app(), mirn::ui::theme::Theme::dark()) {}

    SettingsApp& app() { return static_cast<SettingsApp&>(driver.root()); }
    void turn() {
        const auto now = mirn::ui::loop::Clock::now();
        driver.sync(now);
        driver.layout({1280, 800}, 1.0);
        driver.draw(surface, now);
    }

    mirn::ui::loop::Driver driver;
    mirn::ui::draw::ImageSurface surface{1280, 800};
};

// From an empty process state to the first frame presented in an offscreen window: the video
// system, the application object, the window, and the first turn of its loop.
void BM_StartToFirstFrame(benchmark::State& state) {
    use_scratch_config();
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    for (auto _ : state) {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        const auto size = settings::default_window_size();
        mirn::ui::window::WindowOptions options;
        options.title = "io.mirn.settings";
        options.width = static_cast<int>(size.width);
        options.height = static_cast<int>(size.height);
        auto loop = mirn::ui::loop::WindowLoop::open(options, settings::create_settings_app(),
                                                     mirn::ui::theme::Theme::dark());
        if (!loop) {
            state.SkipWithError(loop.error().c_str());
            SDL_Quit();
            return;
        }
        while ((*loop)->frames() == 0 && (*loop)->run_turn(mirn::ui::loop::Clock::now())) {
        }
        benchmark::DoNotOptimize((*loop)->frames());
        loop->reset();
        SDL_Quit();
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// One sidebar activation: the request, the sync that builds the new content, layout and draw.
void BM_SectionSwitch(benchmark::State& state) {
    use_scratch_config();
    Frame f;
    f.turn();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const Section next = flip ? Section::Displays : Section::Sound;
        f.app().section_requests().publish(static_cast<std::uint8_t>(next));
        f.turn();
    }
}
BENCHMARK(BM_SectionSwitch)->Unit(benchmark::kMillisecond);

// One character typed into the search: the navigation rebuilt, laid out and drawn.
void BM_SearchKeystroke(benchmark::State& state) {
    use_scratch_config();
    Frame f;
    f.turn();
    const std::string texts[] = {"b", "bl", "blu", "blue", "blu", "bl"};
    std::size_t i = 0;
    for (auto _ : state) {
        f.app().search_cell().publish(texts[i++ % std::size(texts)]);
        f.turn();
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
