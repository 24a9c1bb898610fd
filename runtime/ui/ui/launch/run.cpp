#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string_view>
#include <thread>

#include "actions/executor.hpp"
#include "bounded_command/helper_groups.hpp"
#include "log/log.hpp"
#include "rt/app.hpp"
#include "ui/host/action_dispatcher.hpp"
#include "ui/launch/descriptor.hpp"
#include "ui/launch/display_loss.hpp"
#include "ui/loop/window_loop.hpp"
#include "ui/text/text_renderer.hpp"
#include "ui/theme/theme.hpp"

namespace mirn::ui::launch {
namespace {

// Window sizes outside this range are not honoured (a broken callback must not open a
// window that cannot be shown).
constexpr std::uint32_t kMinSide = 320;
constexpr std::uint32_t kMaxSide = 16384;
// How long background work gets to finish once the window has closed.
constexpr std::chrono::milliseconds kWorkEndLimit{600};

[[noreturn]] void fail(std::string_view app_id, const std::string& what) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(app_id.size()), app_id.data(),
                 what.c_str());
    mirn::bounded_command::end_helper_groups();
    std::exit(1);
}

// Headless windows (offscreen, dummy) are drawn on the CPU and never take a GL context, yet the
// offscreen video driver loads EGL and Mesa as it starts, which costs hundreds of milliseconds
// before the first frame. Naming no EGL library keeps it from doing so; a caller that chose one
// keeps its choice.
void skip_gl_when_headless() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver == nullptr) return;
    const std::string_view name(driver);
    if (name == "offscreen" || name == "dummy") ::setenv("SDL_VIDEO_EGL_DRIVER", "none", 0);
}

// SDL falls back to a headless driver when it finds no display, and the program would then run
// with a window nobody sees and nothing said: headless is only for a caller who asks for it.
bool headless_without_asking() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    const std::string_view chosen(driver);
    if (chosen != "offscreen" && chosen != "dummy") return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked == nullptr || std::string_view(asked).find(chosen) == std::string_view::npos;
}

// Shuts the shared runtime down (queued work is dropped, running work asked to stop) and waits
// `limit` at most for its threads. False leaves them running: the process must then end without
// destroying its static objects, which their work may still use.
bool background_work_ended_within(std::chrono::milliseconds limit) {
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> done = ended->get_future();
    std::thread ending([ended] {
        mirn::rt::app::app().shutdown();
        ended->set_value();
    });
    if (done.wait_for(limit) != std::future_status::ready) {
        // Left running on purpose: it owns nothing the caller frees, and the caller then ends
        // the process with _exit, which no thread can outlive.
        ending.detach();
        return false;
    }
    ending.join();
    return true;
}

// The display the window showed on went away: the window cannot be closed as usual (every call
// to it would meet the loss again), so the program ends as a closed window's does from there on:
// helpers go, background work gets its time to end, and the process ends without destroying its
// static objects, which work left behind may still use.
[[noreturn]] void end_after_display_loss() {
    mirn::log::warn("the display the window showed on went away; ending");
    mirn::bounded_command::end_helper_groups();
    (void)background_work_ended_within(kWorkEndLimit);
    std::fflush(nullptr);
    ::_exit(1);
}

}  // namespace

std::expected<void, std::string> validate(const LaunchDescriptor& d) {
    if (d.app_id.empty())
        return std::unexpected(std::string("the application identifier is empty"));
    if (d.create == nullptr) return std::unexpected(std::string("no create callback"));
    if (d.window_size == nullptr) return std::unexpected(std::string("no window-size callback"));
    if (d.descriptor_version == nullptr || d.descriptor_version() != kDescriptorVersion) {
        return std::unexpected(std::string("the launch descriptor is of another version"));
    }
    const WindowSize size = d.window_size();
    if (size.width < kMinSide || size.height < kMinSide || size.width > kMaxSide ||
        size.height > kMaxSide) {
        return std::unexpected("the window size " + std::to_string(size.width) + " x " +
                               std::to_string(size.height) + " is out of range");
    }
    return {};
}

void run_or_exit(LaunchDescriptor d) {
    if (auto valid = validate(d); !valid) fail(d.app_id, valid.error());
    // Before the font system starts: its thread reads the environment, and changing the
    // environment while another thread reads it can crash the reader.
    skip_gl_when_headless();
    text::start_font_system();
    if (d.persistence != nullptr) {
        if (auto store = d.persistence(d.app_id); !store) {
            mirn::log::warn("cannot open the application's state folder",
                            {{mirn::log::field::kError, store.error()}});
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fail(d.app_id, std::string("cannot start the video system: ") + SDL_GetError());
    }
    on_display_loss(end_after_display_loss);
    if (headless_without_asking()) {
        SDL_Quit();
        fail(d.app_id,
             "no display was found (neither DISPLAY nor WAYLAND_DISPLAY names one that could be "
             "opened); to run without a window, set SDL_VIDEODRIVER=offscreen");
    }
    app::App app;
    app.app_id = std::string(d.app_id);
    if (d.register_actions != nullptr) d.register_actions(app);

    std::unique_ptr<mirn::toolkit::Widget> root = d.create();
    if (!root) fail(d.app_id, "the application made no window content");
    const WindowSize size = d.window_size();
    window::WindowOptions options;
    options.title = std::string(d.app_id);
    options.width = static_cast<int>(size.width);
    options.height = static_cast<int>(size.height);
    options.resizable = d.flags.resizable();
    options.fullscreen = d.flags.fullscreen();
    options.high_dpi = d.flags.high_dpi();
    options.decorated = d.flags.decorated();
    // The application's typed actions apply to its control document, the same document the
    // loop hands to every sync.
    actions::LocalTransport transport;
    host::RegistryDispatcher<collab::Document> dispatcher(app.registry, app.document, transport,
                                                          app.document.actor_id());
    loop::Automation automation{std::string(d.app_id), &app.document,
                                app.serve_actions != 0 ? &dispatcher : nullptr};
    auto loop = loop::WindowLoop::open(options, std::move(root), theme::Theme::dark(),
                                       std::move(automation));
    if (!loop) fail(d.app_id, loop.error());

    // Automation reaches the program through the action host; without a session bus the
    // window runs on alone (the host has logged why) and still serves its own controls. The
    // first frame needs no bus, so the window shows before the host goes on it.
    while ((*loop)->frames() == 0 && (*loop)->run_turn()) {
    }
    (*loop)->serve_bus();
    (*loop)->serve_accessibility();
    (*loop)->run();
    loop->reset();
    SDL_Quit();
    // Helper programs still running for the closed window go with it.
    mirn::bounded_command::end_helper_groups();
    // A worker may be waiting for a service that answers late or never; it does not hold up the
    // end. Once it is abandoned the static objects stay as they are (the bus library's among
    // them, which the worker's call still uses): the process ends without destroying them.
    if (!background_work_ended_within(kWorkEndLimit)) {
        std::fflush(nullptr);
        ::_exit(0);
    }
    std::exit(0);
}

}  // namespace mirn::ui::launch
