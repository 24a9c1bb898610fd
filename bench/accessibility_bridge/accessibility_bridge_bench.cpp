// What the screen reader bridge costs while nobody listens: a section switch and a search
// keystroke in the window's loop without the bridge, and with it connected to an accessibility
// bus whose registry has no listener. The two should cost the same.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/launch.hpp"
#include "app/settings_app.hpp"
#include "support/accessibility_bus.hpp"
#include "toolkit/wake_handle.hpp"
#include "ui/atspi/bridge.hpp"
#include "ui/loop/window_loop.hpp"

namespace {

using settings::Section;
using settings::SettingsApp;

// The one window of the process, offscreen: closing a window ends the authorisation of the
// process's wake target, and with it every publication into the application's cells, so the
// window stays open and the bridge is added once the runs without it are done.
class BridgeWindow {
  public:
    static BridgeWindow& get() {
        static BridgeWindow window;
        return window;
    }

    // Starts the bridge on an idle accessibility bus of the benchmark's own, once.
    void add_bridge() {
        if (bus_ || !error_.empty()) return;
        bus_ = std::make_unique<settings::testing::AccessibilityBus>();
        ::setenv("AT_SPI_BUS_ADDRESS", bus_->address().c_str(), 1);
        ::unsetenv("NO_AT_BRIDGE");
        loop_->serve_accessibility();
        const auto limit = mirn::ui::loop::Clock::now() + std::chrono::seconds(10);
        while (mirn::ui::loop::Clock::now() < limit &&
               !(loop_->accessibility_bridge() && loop_->accessibility_bridge()->connected())) {
            loop_->run_turn(mirn::ui::loop::Clock::now() + std::chrono::milliseconds(20));
        }
        if (!loop_->accessibility_bridge() || !loop_->accessibility_bridge()->connected()) {
            error_ = "the bridge did not connect";
        }
    }

    const std::string& error() const { return error_; }
    SettingsApp& app() { return static_cast<SettingsApp&>(loop_->driver().root()); }
    // Whole turns (a wake each, as a published change brings) until `done`.
    template <class Done>
    bool turn_until(const Done& done) {
        for (int i = 0; i < 100 && !done(); ++i) {
            mirn::toolkit::WakeTarget::process_default()->wake();
            loop_->run_turn();
        }
        return done();
    }

  private:
    BridgeWindow() {
        auto dir = std::filesystem::temp_directory_path() / "settings-bridge-bench";
        std::filesystem::create_directories(dir);
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error_ = SDL_GetError();
            return;
        }
        mirn::ui::window::WindowOptions options;
        options.title = "io.mirn.settings";
        auto loop = mirn::ui::loop::WindowLoop::open(options, settings::create_settings_app(),
                                                     mirn::ui::theme::Theme::dark());
        if (!loop) {
            error_ = loop.error();
            return;
        }
        loop_ = std::move(*loop);
        while (loop_->frames() == 0 && loop_->run_turn(mirn::ui::loop::Clock::now())) {
        }
    }

    std::unique_ptr<settings::testing::AccessibilityBus> bus_;
    std::unique_ptr<mirn::ui::loop::WindowLoop> loop_;
    std::string error_;
};

// The window of the run: with the bridge idle when the argument is 1.
BridgeWindow* window_for(benchmark::State& state) {
    BridgeWindow& w = BridgeWindow::get();
    if (state.range(0) != 0) w.add_bridge();
    if (!w.error().empty()) {
        state.SkipWithError(w.error().c_str());
        return nullptr;
    }
    return &w;
}

// Arg 0: no bridge; 1: the bridge connected and idle.
void BM_SectionSwitchBesideTheBridge(benchmark::State& state) {
    BridgeWindow* window = window_for(state);
    if (window == nullptr) return;
    BridgeWindow& w = *window;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const Section next = flip ? Section::Displays : Section::Sound;
        w.app().section_requests().publish(static_cast<std::uint8_t>(next));
        if (!w.turn_until([&] { return w.app().selected() == next; })) {
            state.SkipWithError("the section request was not taken");
            return;
        }
    }
}

void BM_SearchKeystrokeBesideTheBridge(benchmark::State& state) {
    BridgeWindow* window = window_for(state);
    if (window == nullptr) return;
    BridgeWindow& w = *window;
    const std::string texts[] = {"b", "bl", "blu", "blue", "blu", "bl"};
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& text = texts[i++ % std::size(texts)];
        w.app().search_cell().publish(text);
        if (!w.turn_until([&] { return w.app().search_text() == text; })) {
            state.SkipWithError("the search text was not taken");
            return;
        }
    }
}
// Without the bridge first: once added it stays.
BENCHMARK(BM_SectionSwitchBesideTheBridge)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystrokeBesideTheBridge)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionSwitchBesideTheBridge)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystrokeBesideTheBridge)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
