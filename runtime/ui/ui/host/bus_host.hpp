#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/widget.hpp"
#include "ui/host/action_dispatcher.hpp"
#include "ui/host/action_host.hpp"

namespace mirn::ui::host {

struct BusHostOptions {
    // The application identifier, which is also the bus name ("io.mirn.settings").
    std::string app_id;
    // The bus to serve on; none: the session bus of the environment.
    std::optional<std::string> bus_address;
    // Makes the window loop run a turn soon. Called from the host's watcher thread, so it must
    // be thread-safe; the loop's wake-up (the one WakeHandle::wake reaches) is.
    std::function<void()> wake;
};

// The action host on the session bus: it serves the window's one ActionHost, shared with the
// loop that runs the controls' own invocations, at the object /io/mirn/settings with the interface
// io.mirn.ActionHost1 under the application's bus name. Every structured argument and answer
// is JSON text; outcomes are those of ActionHost. Only callers running as the program's own
// user are served; others get org.freedesktop.DBus.Error.AccessDenied. A string argument over
// 1 MiB is refused with org.freedesktop.DBus.Error.LimitsExceeded before anything reads it. The
// bus name of each request's sender is the host's caller while the request is served.
//
// How the engine's loop drives it:
//   // at start, on the UI thread, once the loop's wake-up exists:
//   std::unique_ptr<BusHost> bus =
//       BusHost::open(host, {app_id, std::nullopt, [&waiter] { waiter.wake(); }});
//   // null when no session bus is reachable (one warning is logged):
//   // the program runs without the bus; `host` still serves the window's own controls.
//   // every turn, on the UI thread, after the events and before sync, so that what a request
//   // changed is synced, laid out and drawn in the same turn:
//   if (bus) bus->process(turn);
//   host.poll_pending(root);  // the loop polls the host's pending invocations once a turn
//   // at exit, before the wake-up target goes away: bus.reset();
// Requests are read and answered only inside `process`, between frames, so handlers may
// touch widgets. After each `process` a watcher thread polls the bus fd and calls `wake` once
// when a request arrives, when the connection's own timeout is due, or after 50 ms while an
// invocation is pending (so that pending operations are polled through the tree and `Poll`
// sees their end). The loop needs no timer of its own for the host: sleeping in its usual wait
// and calling `process` on every turn is enough. A turn that did not come from the host's wake
// costs one non-blocking read of the bus.
//
// UI thread only, except that the watcher calls `wake` from its own thread.
class BusHost {
  public:
    // Connects, asks for the bus name and exports the object serving `host`, which must outlive
    // the bus host. While another instance holds the name this one waits in the bus's queue
    // (one warning says so) and serves once the name passes to it. Null, after one warning,
    // when the bus cannot be reached.
    static std::unique_ptr<BusHost> open(ActionHost& host, BusHostOptions options);

    BusHost(const BusHost&) = delete;
    BusHost& operator=(const BusHost&) = delete;
    // Leaves the bus, which releases the name.
    ~BusHost();

    // One turn: answers the requests that have arrived (at most 64; more wake the loop at
    // once) against `turn`, and arms the watcher (every 50 ms while the host has pending
    // invocations). A connection that breaks ends the bus service after one warning; the
    // program goes on without it.
    void process(const Turn& turn);

    // False once the connection broke.
    bool is_serving() const;

  private:
    struct Impl;
    explicit BusHost(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace mirn::ui::host
