#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/widget.hpp"
#include "ui/atspi/device_key.hpp"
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
    // Window units per unit of the tree's bounds: the interface scale the content is drawn at.
    double zoom = 1.0;
};

// What the bridge serves one turn against; the references are valid for that turn.
// Gives keyboard focus to the shown node with an id; false when it cannot take it.
using Focuser = std::function<bool(std::string_view id)>;

struct BridgeTurn {
    mirn::toolkit::Widget& root;
    const host::Activator* activate = nullptr;  // none: nothing can be pressed from outside
    ScreenPlacement placement;
    const Focuser* focus = nullptr;  // none: focus cannot be moved from outside
    // The window has the keyboard: its frame is active.
    bool active = false;
    // The window waits for work in hand (a page for the service it asked).
    bool busy = false;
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
// from one to the other are sent: the window's activation, focus, state changes, names and
// values, children. With nobody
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

    // The person pressed a key or a button: texts that change soon after are what the press
    // brought, and are told as such.
    void note_input();

    // Assistive technology listens for keys (a screen reader's commands and key echo): every
    // key then goes to the device event controller before the window handles it.
    bool hears_keys() const;
    // Hands one key to the key listeners; the answer comes with a later turn's requests. The
    // ticket to ask for it with; 0 when the key could not be handed over.
    std::uint64_t offer_key(const DeviceKey& key);
    // Whether a listener consumed the key (then the window must not handle it); none while the
    // answer is awaited. A call that failed or ran out of time consumed nothing. An answer is
    // given once.
    std::optional<bool> key_consumed(std::uint64_t ticket);

  private:
    struct Impl;
    explicit Bridge(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace mirn::ui::atspi
