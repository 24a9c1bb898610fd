// Speed of the application's frame: start to first frame, a section switch, a search keystroke,
// a frame with a search text of any length.
// Run with SDL_VIDEODRIVER=offscreen for the first-frame case.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/launch.hpp"
#include "app/settings_app.hpp"
#include "support/running_app.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"
#include "ui/loop/window_loop.hpp"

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

// These two run before the window benchmarks: closing a window ends the authorisation of the
// process's wake target, and with it every publication into the application's cells.
// One sidebar activation: the request, the sync that builds the new content, layout and draw.
// Switches between two sections once per iteration.
void switch_sections(benchmark::State& state, Frame& f) {
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const Section next = flip ? Section::Displays : Section::Sound;
        f.app().section_requests().publish(static_cast<std::uint8_t>(next));
        f.turn();
        if (f.app().selected() != next) {
            state.SkipWithError("the section request was not taken");
            return;
        }
    }
}

void BM_SectionSwitch(benchmark::State& state) {
    use_scratch_config();
    Frame f;
    f.turn();
    switch_sections(state, f);
}
BENCHMARK(BM_SectionSwitch)->Unit(benchmark::kMillisecond);

// The live heap a visit to a section leaves behind: the section opened and left for another, a
// hundred times to warm up (each page's first visit fills what it keeps for good), then 300
// times measured. Goal: flat, under 0.1 KiB per visit (Keyboard Shortcuts kept 3.2 KiB and
// Notifications 1.1 KiB of control-document operations per visit, without end); what remains is
// the text metrics cache filling towards its bound.
void BM_LiveHeapPerVisit(benchmark::State& state) {
    use_scratch_config();
    const auto section = static_cast<Section>(state.range(0));
    Frame f;
    f.turn();
    const auto visit = [&] {
        f.app().section_requests().publish(static_cast<std::uint8_t>(section));
        f.turn();
        f.app().section_requests().publish(static_cast<std::uint8_t>(Section::About));
        f.turn();
    };
    // Freed blocks are given back first, so that only what is in use is counted.
    const auto live_kib = [] {
        ::malloc_trim(0);
        return static_cast<double>(::mallinfo2().uordblks) / 1024.0;
    };
    constexpr int kWarm = 100;
    constexpr int kMeasured = 300;
    double per_visit = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < kWarm; ++i) visit();
        const double before = live_kib();
        for (int i = 0; i < kMeasured; ++i) visit();
        per_visit = (live_kib() - before) / kMeasured;
    }
    state.counters["kib_per_visit"] = per_visit;
    state.SetLabel(std::string(settings::section_id(section)));
}
BENCHMARK(BM_LiveHeapPerVisit)
    ->Arg(static_cast<int>(Section::ExternalAccounts))
    ->Arg(static_cast<int>(Section::KeyboardShortcuts))
    ->Arg(static_cast<int>(Section::Appearance))
    ->Arg(static_cast<int>(Section::Notifications))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One character typed into the search: the navigation rebuilt, laid out and drawn.
void BM_SearchKeystroke(benchmark::State& state) {
    use_scratch_config();
    Frame f;
    f.turn();
    const std::string texts[] = {"b", "bl", "blu", "blue", "blu", "bl"};
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& text = texts[i++ % std::size(texts)];
        f.app().search_cell().publish(text);
        f.turn();
        if (f.app().search_text() != text) {
            state.SkipWithError("the search text was not taken");
            return;
        }
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// Search texts from a word to a megabyte, about what the action host takes in one call.
void text_lengths(benchmark::internal::Benchmark* bench) {
    bench->Arg(10)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

// A frame after a search text of the given length that matches nothing changed: the field
// takes it, the navigation is rebuilt with its hint, and the window is laid out and drawn. The
// cost must not grow with the text, which is only searched, never laid out whole.
void BM_FrameWithLongSearchText(benchmark::State& state) {
    use_scratch_config();
    Frame f;
    f.turn();
    const auto length = static_cast<std::size_t>(state.range(0));
    // Two texts that differ in their last character, so that every frame takes a new one.
    const std::string texts[] = {std::string(length, 'q'), std::string(length - 1, 'q') + "z"};
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& text = texts[i++ % std::size(texts)];
        f.app().search_cell().publish(text);
        f.turn();
        if (f.app().search_text() != text) {
            state.SkipWithError("the search text was not taken");
            return;
        }
    }
}
BENCHMARK(BM_FrameWithLongSearchText)->Apply(text_lengths);

// The frames after a search text of the given length was taken: the window resized by a pixel
// and back, so that every frame lays out and paints the whole window. What was searched for the
// text is kept; nothing here may grow with its length.
void BM_RelayoutAfterLongSearchText(benchmark::State& state) {
    use_scratch_config();
    Frame f;
    f.turn();
    const std::string text(static_cast<std::size_t>(state.range(0)), 'q');
    f.app().search_cell().publish(text);
    f.turn();
    if (f.app().search_text() != text) {
        state.SkipWithError("the search text was not taken");
        return;
    }
    bool narrower = false;
    for (auto _ : state) {
        narrower = !narrower;
        const auto now = mirn::ui::loop::Clock::now();
        f.driver.sync(now);
        f.driver.layout({narrower ? 1279.0 : 1280.0, 800}, 1.0);
        f.driver.draw(f.surface, now);
    }
}
BENCHMARK(BM_RelayoutAfterLongSearchText)->Apply(text_lengths);

// A section switch while a search text of the given length stands: the navigation is rebuilt
// from what the text found, not by searching it again.
void BM_SectionSwitchWithLongSearchText(benchmark::State& state) {
    use_scratch_config();
    Frame f;
    f.turn();
    f.app().search_cell().publish(std::string(static_cast<std::size_t>(state.range(0)), 'q'));
    f.turn();
    switch_sections(state, f);
}
BENCHMARK(BM_SectionSwitchWithLongSearchText)->Apply(text_lengths);

// The application's own share of the first frame: the application object, the shell and the
// first sync, layout and draw of the whole window, without the window itself.
void BM_CreateAndFirstTurn(benchmark::State& state) {
    use_scratch_config();
    for (auto _ : state) {
        Frame f;
        f.turn();
        benchmark::DoNotOptimize(f.app().shell());
    }
}
BENCHMARK(BM_CreateAndFirstTurn)->Unit(benchmark::kMillisecond);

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

// The whole program: from spawning the process until its action host reports the window laid
// out and drawn, on a private session bus, offscreen.
void BM_ProcessStartToFirstFrame(benchmark::State& state) {
    settings::testing::RunningApp app;
    for (auto _ : state) {
        if (!app.launch()) {
            state.SkipWithError(app.error().c_str());
            return;
        }
        state.PauseTiming();
        app.stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProcessStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
