#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mirn_ui/host/action_dispatcher.hpp"
#include "mirn_ui/host/action_host.hpp"
#include "toolkit-bindings/widget.hpp"

namespace mirn::ui::host {

struct BusHostOptions {
    // The application identifier, which is also the bus name ("io.mirn.settings").
    std::string app_id;
    // Handed to the tree with every operation (lower-case hex of the actor's bytes).
    std::string actor_id;
    // The bus to serve on; none: the session bus of the environment.
    std::optional<std::string> bus_address;
    // Makes the window loop run a turn soon. Called from the host's watcher thread, so it must
    // be thread-safe; the loop's wake-up (the one WakeHandle::wake reaches) is.
    std::function<void()> wake;
};

// The action host on the session bus: the object /io/mirn/settings with the interface
// io.mirn.ActionHost1 under the application's bus name. Every structured argument and answer
// is JSON text; outcomes are those of ActionHost. Only callers running as the program's own
// user are served; others get org.freedesktop.DBus.Error.AccessDenied.
//
// How the engine's loop drives it:
//   // at start, on the UI thread, once the loop's wake-up exists:
//   std::unique_ptr<BusHost> host =
//       BusHost::open({app_id, actor_id, std::nullopt, [&waiter] { waiter.wake(); }});
//   // null when no session bus is reachable or the name is taken (one warning is logged):
//   // the program runs without the host.
//   // every turn, on the UI thread, after the events and before sync, so that what a request
//   // changed is synced, laid out and drawn in the same turn:
//   if (host) host->process(root, &dispatcher, &save_frame);
//   // at exit, before the wake-up target goes away: host.reset();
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
    // Connects, takes the bus name and exports the object. Null, after one warning, when the
    // bus cannot be reached or the name is already taken.
    static std::unique_ptr<BusHost> open(BusHostOptions options);

    BusHost(const BusHost&) = delete;
    BusHost& operator=(const BusHost&) = delete;
    // Leaves the bus, which releases the name.
    ~BusHost();

    // One turn: answers the requests that have arrived (at most 64; more wake the loop at
    // once), polls the pending invocations, and arms the watcher. `dispatcher` (the
    // application's action registry) and `save_frame` may be null. A connection that breaks
    // ends the host's service after one warning; the program goes on without it.
    void process(toolkit::Widget& root, ActionDispatcher* dispatcher, const FrameSaver* save_frame);

    bool has_pending() const;
    // False once the connection broke.
    bool is_serving() const;

  private:
    struct Impl;
    explicit BusHost(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace mirn::ui::host
