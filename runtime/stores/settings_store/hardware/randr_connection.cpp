#include "settings_store/hardware/randr_connection.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <span>

#include "rt/sigpipe_guard.hpp"
#include "settings_store/hardware/edid_name.hpp"

namespace mirn::settings_store::hardware::randr {
namespace {

// Xlib writes to the server's socket with no guard of its own: a write after the server went
// away would raise SIGPIPE and end the program, so every call here runs under a SigpipeGuard
// and the write fails instead, which marks the connection dead.
//
// Xlib reports errors to one process-wide handler. Each connection is used by one thread only,
// so the handler tells its errors apart by the connection the current thread works on, and
// passes every other one on to the handler that was there before (the window's, perhaps).
thread_local Display* t_display = nullptr;
thread_local int t_error = 0;
XErrorHandler g_previous_handler = nullptr;
XIOErrorHandler g_previous_io_handler = nullptr;
std::once_flag g_handler_installed;
// The connections of this module: a lost one is marked dead, never the end of the program.
// Never destroyed: a worker left behind by a server that does not answer may still close its
// connection while the program ends.
struct Ours {
    std::mutex mutex;
    std::set<Display*> displays;
};
Ours& g_ours = *new Ours;

bool ours(Display* display) {
    std::scoped_lock lock(g_ours.mutex);
    return g_ours.displays.contains(display);
}

int on_x_error(Display* display, XErrorEvent* event) {
    if (display != nullptr && display == t_display) {
        if (t_error == 0) t_error = event->error_code;
        return 0;
    }
    return g_previous_handler != nullptr ? g_previous_handler(display, event) : 0;
}

// A connection the server dropped is marked dead instead of ending the program: the default
// handler would say so and exit.
int on_io_error(Display* display) {
    if (ours(display)) return 0;
    return g_previous_io_handler != nullptr ? g_previous_io_handler(display) : 0;
}

void on_io_exit(Display*, void* user_data) { *static_cast<bool*>(user_data) = true; }

std::string error_text(Display* display, int code) {
    char text[256] = {};
    XGetErrorText(display, code, text, sizeof text);
    return text;
}

struct ResourcesFree {
    void operator()(XRRScreenResources* r) const { XRRFreeScreenResources(r); }
};
struct OutputInfoFree {
    void operator()(XRROutputInfo* o) const { XRRFreeOutputInfo(o); }
};
struct CrtcInfoFree {
    void operator()(XRRCrtcInfo* c) const { XRRFreeCrtcInfo(c); }
};
using Resources = std::unique_ptr<XRRScreenResources, ResourcesFree>;

std::string edid_name(Display* display, RROutput output, Atom edid) {
    if (edid == None) return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XRRGetOutputProperty(display, output, edid, 0, 256, False, False, AnyPropertyType, &type,
                             &format, &count, &after, &data) != Success) {
        return {};
    }
    std::string name;
    if (data != nullptr && format == 8) name = edid_display_name(std::span(data, count));
    if (data != nullptr) XFree(data);
    return name;
}

}  // namespace

struct Connection::Xlib {
    Display* display = nullptr;
    Window root = None;
    int event_base = 0;
    bool dead = false;

    ~Xlib() {
        if (display == nullptr) return;
        {
            const mirn::rt::SigpipeGuard guard;
            XCloseDisplay(display);
        }
        std::scoped_lock lock(g_ours.mutex);
        g_ours.displays.erase(display);
    }

    // Runs `requests` as this thread's work on the connection, then waits for the server's
    // answer to all of them; the first X error becomes the failure.
    template <class F>
    std::expected<void, std::string> exchange(F&& requests) {
        if (dead) return std::unexpected(std::string("the connection to the X server was lost"));
        const mirn::rt::SigpipeGuard guard;
        t_display = display;
        t_error = 0;
        auto done = requests();
        XSync(display, False);
        t_display = nullptr;
        if (dead) return std::unexpected(std::string("the connection to the X server was lost"));
        if (!done) return done;
        if (t_error != 0) {
            return std::unexpected("the X server refused the change (" +
                                   error_text(display, t_error) + ")");
        }
        return {};
    }
};

Connection::Connection(std::unique_ptr<Xlib> x) : x_(std::move(x)) {}
Connection::~Connection() = default;

std::expected<std::unique_ptr<Connection>, std::string> Connection::open(
    const std::string& display_name) {
    std::call_once(g_handler_installed, [] {
        g_previous_handler = XSetErrorHandler(on_x_error);
        g_previous_io_handler = XSetIOErrorHandler(on_io_error);
    });
    // Every call below may write to a server that has just gone.
    const mirn::rt::SigpipeGuard guard;
    auto x = std::make_unique<Xlib>();
    x->display = XOpenDisplay(display_name.c_str());
    if (x->display == nullptr) {
        return std::unexpected("The X server at " + display_name + " could not be reached.");
    }
    {
        std::scoped_lock lock(g_ours.mutex);
        g_ours.displays.insert(x->display);
    }
    XSetIOErrorExitHandler(x->display, on_io_exit, &x->dead);
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XRRQueryExtension(x->display, &x->event_base, &error_base) ||
        !XRRQueryVersion(x->display, &major, &minor) || major < 1 || (major == 1 && minor < 3)) {
        return std::unexpected("The X server at " + display_name +
                               " does not offer the display arrangement extension (RandR 1.3).");
    }
    x->root = DefaultRootWindow(x->display);
    XRRSelectInput(x->display, x->root,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    XFlush(x->display);
    return std::unique_ptr<Connection>(new Connection(std::move(x)));
}

int Connection::fd() const { return ConnectionNumber(x_->display); }

bool Connection::alive() const { return !x_->dead; }

bool Connection::take_changes() {
    bool changed = false;
    if (x_->dead) return false;
    const mirn::rt::SigpipeGuard guard;
    t_display = x_->display;
    while (!x_->dead && XPending(x_->display) > 0) {
        XEvent event;
        XNextEvent(x_->display, &event);
        const int kind = event.type - x_->event_base;
        if (kind == RRScreenChangeNotify || kind == RRNotify) {
            XRRUpdateConfiguration(&event);
            changed = true;
        }
    }
    t_display = nullptr;
    return changed;
}

std::expected<Screen, std::string> Connection::read() {
    Screen screen;
    auto done = x_->exchange([&]() -> std::expected<void, std::string> {
        Display* d = x_->display;
        int min_w = 0;
        int min_h = 0;
        int max_w = 0;
        int max_h = 0;
        XRRGetScreenSizeRange(d, x_->root, &min_w, &min_h, &max_w, &max_h);
        screen.min_width = static_cast<std::uint32_t>(std::max(min_w, 0));
        screen.min_height = static_cast<std::uint32_t>(std::max(min_h, 0));
        screen.max_width = static_cast<std::uint32_t>(std::max(max_w, 0));
        screen.max_height = static_cast<std::uint32_t>(std::max(max_h, 0));
        const Resources resources(XRRGetScreenResourcesCurrent(d, x_->root));
        if (!resources) return std::unexpected(std::string("the X server listed no displays"));
        const std::span modes(resources->modes, static_cast<std::size_t>(resources->nmode));
        const Atom edid = XInternAtom(d, RR_PROPERTY_RANDR_EDID, True);
        for (RROutput id : std::span(resources->outputs, resources->noutput)) {
            const std::unique_ptr<XRROutputInfo, OutputInfoFree> info(
                XRRGetOutputInfo(d, resources.get(), id));
            if (!info) continue;
            XOutput output;
            output.id = id;
            output.name.assign(info->name, static_cast<std::size_t>(info->nameLen));
            output.connected = info->connection == RR_Connected;
            output.crtc = info->crtc;
            output.crtcs.assign(info->crtcs, info->crtcs + info->ncrtc);
            for (RRMode mode_id : std::span(info->modes, info->nmode)) {
                const auto line = std::ranges::find(modes, mode_id, &XRRModeInfo::id);
                if (line == modes.end()) continue;
                const OutputMode mode{line->width, line->height,
                                      refresh_mhz(line->dotClock, line->hTotal, line->vTotal,
                                                  (line->modeFlags & RR_Interlace) != 0,
                                                  (line->modeFlags & RR_DoubleScan) != 0)};
                const auto same = std::ranges::find(output.modes, mode, &XMode::mode);
                if (same == output.modes.end()) {
                    output.modes.push_back({mode_id, mode});
                } else {
                    same->repeats.push_back(mode_id);
                }
            }
            output.display_name = edid_name(d, id, edid);
            screen.outputs.push_back(std::move(output));
        }
        for (RRCrtc id : std::span(resources->crtcs, resources->ncrtc)) {
            const std::unique_ptr<XRRCrtcInfo, CrtcInfoFree> info(
                XRRGetCrtcInfo(d, resources.get(), id));
            if (!info) continue;
            screen.crtcs.push_back(XCrtc{
                id, info->x, info->y, info->width, info->height, info->mode, info->rotation,
                info->rotations, std::vector<Id>(info->outputs, info->outputs + info->noutput)});
        }
        screen.primary = XRRGetOutputPrimary(d, x_->root);
        return {};
    });
    if (!done) return std::unexpected(done.error());
    return screen;
}

std::expected<void, std::string> Connection::apply(const Plan& plan) {
    Display* d = x_->display;
    return x_->exchange([&]() -> std::expected<void, std::string> {
        const Resources resources(XRRGetScreenResourcesCurrent(d, x_->root));
        if (!resources) return std::unexpected(std::string("the X server listed no displays"));
        const int screen = DefaultScreen(d);
        // The screen keeps its pixel density.
        const double mm_per_pixel =
            DisplayWidth(d, screen) > 0 && DisplayWidthMM(d, screen) > 0
                ? static_cast<double>(DisplayWidthMM(d, screen)) / DisplayWidth(d, screen)
                : 25.4 / 96.0;
        XGrabServer(d);
        std::expected<void, std::string> outcome;
        auto refused = [&](Id crtc) {
            return std::unexpected("the X server refused to set display controller " +
                                   std::to_string(crtc));
        };
        for (Id crtc : plan.off) {
            if (XRRSetCrtcConfig(d, resources.get(), crtc, CurrentTime, 0, 0, None, RR_Rotate_0,
                                 nullptr, 0) != RRSetConfigSuccess) {
                outcome = refused(crtc);
                break;
            }
        }
        if (outcome) {
            XRRSetScreenSize(d, x_->root, static_cast<int>(plan.width),
                             static_cast<int>(plan.height),
                             static_cast<int>(plan.width * mm_per_pixel + 0.5),
                             static_cast<int>(plan.height * mm_per_pixel + 0.5));
            for (const CrtcSetting& setting : plan.on) {
                std::vector<RROutput> outputs(setting.outputs.begin(), setting.outputs.end());
                if (XRRSetCrtcConfig(d, resources.get(), setting.crtc, CurrentTime, setting.x,
                                     setting.y, setting.mode,
                                     static_cast<Rotation>(setting.rotation), outputs.data(),
                                     static_cast<int>(outputs.size())) != RRSetConfigSuccess) {
                    outcome = refused(setting.crtc);
                    break;
                }
            }
        }
        // A layout without a primary display is put back without one: a layout restored after
        // a change that chose one would otherwise keep it.
        if (outcome) XRRSetOutputPrimary(d, x_->root, plan.primary);
        XUngrabServer(d);
        return outcome;
    });
}

}  // namespace mirn::settings_store::hardware::randr
