#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/widget.hpp"
#include "ui/host/action_host.hpp"

namespace mirn::ui::atspi {

struct BridgeOptions {
    // Makes the window loop run a turn soon; called from the bridge's own threads, so it must
    // be thread-safe.
    std::function<void()> wake;
    // The session bus to ask for the accessibility bus; none: the environment's.
    std::optional<std::string> session_address;
};

// Where the window's top left corner sits on the screen. Window units are the window system's
// screen coordinates.
struct ScreenPlacement {
    double x = 0.0;
    double y = 0.0;
};

// What the bridge serves one turn against; the references are valid for that turn.
// Gives keyboard focus to the shown node with an id; false when it cannot take it.
using Focuser = std::function<bool(std::string_view id)>;

struct BridgeTurn {
    mirn::toolkit::Widget& root;
    const host::Activator* activate = nullptr;  // none: nothing can be pressed from outside
    ScreenPlacement placement;
    const Focuser* focus = nullptr;  // none: focus cannot be moved from outside
};

// The window's accessibility tree for screen readers, on the desktop's accessibility bus.
//
// `start` looks for the bus on a thread of its own (AT_SPI_BUS_ADDRESS, else the address the
// session bus's accessibility service gives), connects and learns which events assistive
// technology listens for; until then, and forever when there is no such bus, the bridge does
// nothing. Once connected, the loop's turns register the application with the registry, answer
// the screen reader's requests against the tree of that turn (built once per turn, only when
// asked), and perform the actions it asks for as Activate does. After a frame or an action, and
// only while something listens, the tree is compared with the one before and the events that lead
// from one to the other are sent: focus, state changes, names and values, children. With nobody
// listening a frame costs one flag. A secret input shows its role, never its text nor length.
// Bus work on the UI thread never waits: requests are read without blocking and calls to the
// registry are asynchronous. UI thread only, except that `wake` is called from elsewhere.
class Bridge {
  public:
    // Null when the environment turns the bridge off (NO_AT_BRIDGE=1).
    static std::unique_ptr<Bridge> start(BridgeOptions options);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Between frames: takes over the connection once it is ready, answers what has arrived
    // and arms the watch on the bus.
    void process(const BridgeTurn& turn);
    // At the end of every turn, `drawn` when it presented a frame: what the tree says may have
    // changed. While nobody listens this only notes it.
    void turn_ended(const BridgeTurn& turn, bool drawn);

    bool connected() const;
    bool listening() const;

  private:
    struct Impl;
    explicit Bridge(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace mirn::ui::atspi
