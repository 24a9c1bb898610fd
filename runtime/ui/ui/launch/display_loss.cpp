#include "ui/launch/display_loss.hpp"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>

namespace mirn::ui::launch {
namespace {

void (*g_end)() = nullptr;
std::atomic<bool> g_ending{false};

int on_io_error(Display*) {
    if (!g_ending.exchange(true)) g_end();
    // Another thread ends the process; this one must not go back into Xlib, which would exit.
    for (;;) ::pause();
}

}  // namespace

void on_display_loss(void (*end)()) {
    g_end = end;
    XSetIOErrorHandler(on_io_error);
}

}  // namespace mirn::ui::launch
