#pragma once

namespace mirn::ui::launch {

// Has `end` called, instead of Xlib's own exit(1), when the connection to the X display the
// window shows on is lost. Xlib's exit runs the static objects' destructors while workers still
// run, and one that waits on such an object (or on a service that never answers) holds the
// process forever. `end` must not return; it runs on the thread that met the loss, once: a
// second thread that meets it waits for the first to end the process.
//
// Call it before any other module installs a handler of its own for connections it keeps: that
// one then passes on the losses that are not its own, the window's among them.
void on_display_loss(void (*end)());

}  // namespace mirn::ui::launch
