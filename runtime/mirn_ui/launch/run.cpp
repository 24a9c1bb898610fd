/*
 * Checks an application's launch descriptor, then starts SDL, builds the application state and its
 * root widget, and opens a window loop with the dark theme. When a session bus can be reached, it
 * also attaches an action host that is served once per loop turn. Any failure before the loop runs
 * prints "app_id: reason" to stderr and ends the process with status 1. A normal close tears down
 * the host, the loop and SDL in that order and exits with status 0. Validation has to come first
 * because it is what guarantees that the callbacks used later exist.
 */
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "collab/object_id.hpp"
#include "log/log.hpp"
#include "mirn_actions/executor.hpp"
#include "mirn_ui/host/action_dispatcher.hpp"
#include "mirn_ui/host/bus_host.hpp"
#include "mirn_ui/launch/descriptor.hpp"
#include "mirn_ui/loop/window_loop.hpp"
#include "mirn_ui/theme/theme.hpp"

namespace mirn::ui::launch {
namespace {

// Window sizes outside this range are not honoured (a broken callback must not open a
// window that cannot be shown).
constexpr std::uint32_t kMinSide = 320;
constexpr std::uint32_t kMaxSide = 16384;

// The identifier is a string_view and need not be null-terminated, so it is printed with an
// explicit length through %.*s.
[[noreturn]] void fail(std::string_view app_id, const std::string& what) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(app_id.size()), app_id.data(),
                 what.c_str());
    std::exit(1);
}

}  // namespace

// Each check guards the next: the version callback is tested for null before it is called, and
// window_size is called only once it is known to exist. The size callback therefore runs here
// once, and run_or_exit calls it again. For example, 200 x 600 is rejected because 200 is below
// kMinSide.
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
    // A persistence callback that fails is only logged; the window still opens.
    if (d.persistence != nullptr) {
        if (auto store = d.persistence(d.app_id); !store) {
            mirn::log::warn("cannot open the application's state folder",
                            {{mirn::log::field::error, store.error()}});
        }
    }
    // SDL is started only after validation, so a bad descriptor never touches the video system,
    // and it must be up before WindowLoop::open.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fail(d.app_id, std::string("cannot start the video system: ") + SDL_GetError());
    }
    app::App app;
    app.app_id = std::string(d.app_id);
    // register_actions runs before create, so the root widget is built against an app whose
    // registry is already filled.
    if (d.register_actions != nullptr) d.register_actions(app);

    std::unique_ptr<toolkit::Widget> root = d.create();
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
    auto loop = loop::WindowLoop::open(options, std::move(root), theme::Theme::dark());
    if (!loop) fail(d.app_id, loop.error());

    // Automation reaches the program through the action host; without a session bus the
    // window runs on alone (the host has logged why).
    const collab::ActorId& actor = app.document.actor_id();
    std::unique_ptr<host::BusHost> bus = host::BusHost::open(
        {std::string(d.app_id), collab::to_hex(actor), std::nullopt,
         [] { toolkit::WakeTarget::process_default()->wake(); }});
    actions::LocalTransport transport;
    host::RegistryDispatcher<collab::Document> dispatcher(app.registry, app.document, transport,
                                                          actor);
    loop::WindowLoop& window_loop = **loop;
    const host::FrameSaver save_frame = [&window_loop](const std::filesystem::path& file) {
        return window_loop.window().frame().write_png(file);
    };
    if (bus) {
        // Each turn the bus host gets the widget tree, the frame saver, and the dispatcher only
        // while app.serve_actions is non-zero. It then reports to the driver whether requests are
        // still pending.
        window_loop.set_turn_hook([&](loop::Driver& driver) {
            bus->process(driver.root(), app.serve_actions != 0 ? &dispatcher : nullptr,
                         &save_frame);
            driver.set_operation_pending(bus->has_pending());
        });
    }
    window_loop.run();
    // The hook captures bus, app and dispatcher by reference, so it is cleared before bus is
    // destroyed. The bus goes before the loop, and SDL_Quit comes only after the loop and its
    // window are gone.
    window_loop.set_turn_hook({});
    bus.reset();
    loop->reset();
    SDL_Quit();
    std::exit(0);
}

}  // namespace mirn::ui::launch
