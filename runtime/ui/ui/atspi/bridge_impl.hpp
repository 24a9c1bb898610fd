#pragma once

// The bridge's state, shared by the files that serve its objects. Only the bridge includes it.

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/atspi/bridge.hpp"
#include "ui/atspi/listeners.hpp"
#include "ui/atspi/notice_teller.hpp"
#include "ui/atspi/notice_window.hpp"
#include "ui/atspi/snapshot.hpp"
#include "ui/atspi/vocabulary.hpp"
#include "ui/host/bus_watcher.hpp"

namespace mirn::ui::atspi {

using Reference = sdbus::Struct<std::string, sdbus::ObjectPath>;
using Extents = sdbus::Struct<std::int32_t, std::int32_t, std::int32_t, std::int32_t>;
using Attributes = std::map<std::string, std::string>;

inline constexpr int kRequestsPerTurn = 256;
inline constexpr auto kSetupLimit = std::chrono::seconds(5);
// How long a key listener may take over a key before the window handles it anyway.
inline constexpr auto kKeyAnswerLimit = std::chrono::seconds(1);
inline constexpr std::string_view kUnknownObject = "org.freedesktop.DBus.Error.UnknownObject";
inline constexpr std::string_view kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";

// What the finder thread hands to the UI thread once the bus is usable.
struct Connected {
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<sdbus::IProxy> registry;
    sdbus::Slot registrations;
    std::vector<std::pair<std::string, std::string>> registered;
    sdbus::Slot key_registrations;
    // How many key listeners there were; none when the registry cannot tell.
    std::optional<int> key_listeners;
};

// The actions a screen reader can perform without a value of its own.
inline std::vector<mirn::toolkit::WidgetAction> doable(
    const mirn::toolkit::AccessibilityNode& node) {
    std::vector<mirn::toolkit::WidgetAction> out;
    for (mirn::toolkit::WidgetAction action : node.actions) {
        if (action != mirn::toolkit::WidgetAction::SetValue) out.push_back(action);
    }
    return out;
}

inline std::string number_text(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

inline double parse_number(const std::optional<std::string>& text) {
    if (!text) return 0.0;
    double value = 0.0;
    std::from_chars(text->data(), text->data() + text->size(), value);
    return value;
}

struct Bridge::Impl {
    explicit Impl(BridgeOptions opts)
        : options(std::move(opts)), watcher(options.wake ? options.wake : [] {}) {}

    // What the finder thread shares with the bridge. The window may end while the finder still
    // waits on the bus (a launcher or registry that does not answer holds it for a call's whole
    // limit): the bridge then abandons it and does not wait, and the finder, which may outlive
    // the bridge, touches nothing of it but this.
    struct Finding {
        std::mutex lock;
        std::optional<Connected> handover;  // filled by the finder, taken by the UI thread
        bool abandoned = false;             // the bridge is gone or going
        bool done = false;                  // the finder has nothing left to do
        std::function<void()> wake;
    };

    // --- the finder thread -------------------------------------------------------------
    // Uses no member but `finding`; the handlers it installs capture the bridge and run only
    // on the UI thread, once the connection is handed over.
    void find(std::stop_token stop, const std::shared_ptr<Finding>& finding,
              const std::optional<std::string>& session_address);

    // --- the UI thread -----------------------------------------------------------------
    void take_connection();
    void embed();
    void refresh(bool force);
    void start_announcing();
    void sync_objects();
    void export_node(const std::string& key, const SnapshotNode& node);
    // The selection interface of a list: its selected children, and choosing one.
    void export_selection(sdbus::IObject& object, const std::string& key,
                          std::vector<std::string>& interfaces);
    void export_root();
    void emit(const Event& event);
    // Tells the texts that a press brought, once, as a change of the holder's description that
    // `events` (this turn's) then carry.
    void announce(const Snapshot& before, std::vector<Event>& events);
    // What the node's description reads: its own; a notice told to it is not read again.
    std::string description_of(const SnapshotNode& node) const;
    void follow_key_listeners(Connected& ready);

    // The node a request is about, in the tree of this turn.
    const SnapshotNode& node(const std::string& key) {
        refresh(false);
        const int index = snapshot.find(key);
        if (index < 0) {
            throw sdbus::Error(std::string(kUnknownObject), "the element is no longer shown");
        }
        return snapshot.at(index);
    }
    Reference reference(std::string_view key) const {
        if (key.empty()) return Reference(unique_name, sdbus::ObjectPath(std::string(kRootPath)));
        return Reference(unique_name,
                         sdbus::ObjectPath(std::string(kNodePathPrefix) + std::string(key)));
    }
    Reference reference_of(int index) const {
        return index < 0 ? reference({}) : reference(snapshot.at(index).key);
    }
    std::vector<Reference> children_refs(int index) const {
        std::vector<Reference> out;
        for (int child : snapshot.children_of(index)) out.push_back(reference_of(child));
        return out;
    }
    // The application's name: the label of the window's content.
    std::string app_name() const {
        refresh_const();
        return snapshot.top().empty() ? std::string()
                                      : snapshot.at(snapshot.top().front()).node.label;
    }
    void refresh_const() const { const_cast<Impl*>(this)->refresh(false); }

    Extents extents(const mirn::toolkit::Rect& r, std::uint32_t coords) const {
        const double zoom = placement.zoom;
        double x = r.x0 * zoom;
        double y = r.y0 * zoom;
        if (coords == kCoordScreen) {
            x += placement.x;
            y += placement.y;
        }
        return Extents(static_cast<std::int32_t>(std::lround(x)),
                       static_cast<std::int32_t>(std::lround(y)),
                       static_cast<std::int32_t>(std::lround((r.x1 - r.x0) * zoom)),
                       static_cast<std::int32_t>(std::lround((r.y1 - r.y0) * zoom)));
    }
    // A point given in `coords` as window units.
    std::pair<double, double> to_window(std::int32_t x, std::int32_t y,
                                        std::uint32_t coords) const {
        double px = x;
        double py = y;
        if (coords == kCoordScreen) {
            px -= placement.x;
            py -= placement.y;
        }
        return {px / placement.zoom, py / placement.zoom};
    }

    bool focus(const SnapshotNode& target) {
        if (turn_focus == nullptr || !*turn_focus || !target.node.id) return false;
        if (!(*turn_focus)(*target.node.id)) return false;
        dirty = true;
        acted = true;
        return true;
    }

    bool perform(const SnapshotNode& target, std::string_view action, std::string_view value = {}) {
        if (turn_activate == nullptr || !*turn_activate || !target.node.id) return false;
        auto done = (*turn_activate)(*target.node.id, action, value);
        if (done) {
            dirty = true;
            acted = true;
            notice_window.press(std::chrono::steady_clock::now());
        }
        return done.has_value();
    }

    BridgeOptions options;
    std::shared_ptr<Finding> finding = std::make_shared<Finding>();

    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<sdbus::IProxy> registry;
    sdbus::Slot registrations;
    std::unique_ptr<sdbus::IProxy> registry_root;
    std::string unique_name;
    Reference parent_of_root{std::string(), sdbus::ObjectPath(std::string(kNullPath))};
    std::int32_t app_id = 0;
    bool embedded = false;
    bool serving = false;
    Listeners listeners;
    sdbus::Slot key_registrations;
    std::unique_ptr<sdbus::IProxy> controller;
    // Key listeners known to the registry; none when it cannot tell, so that keys go to it
    // while anyone listens for events.
    std::optional<int> key_listeners;
    std::uint64_t next_key_ticket = 1;
    std::unordered_map<std::uint64_t, bool> key_answers;

    std::unique_ptr<sdbus::IObject> root_object;
    std::unique_ptr<sdbus::IObject> cache_object;
    std::unordered_map<std::string, std::unique_ptr<sdbus::IObject>> objects;
    // Objects of nodes that went, kept until no handler can be running on them.
    std::vector<std::unique_ptr<sdbus::IObject>> retired;

    Snapshot snapshot;
    // The tree as the listeners last heard of it; none while nobody listens.
    std::optional<Snapshot> announced;
    bool dirty = true;      // the tree may have changed since `snapshot` was taken
    bool acted = false;     // an action was performed since the listeners last heard
    bool exported = false;  // `objects` matches `snapshot`
    mirn::toolkit::Widget* root = nullptr;
    const host::Activator* turn_activate = nullptr;
    const Focuser* turn_focus = nullptr;
    ScreenPlacement placement;
    bool window_active = false;
    // Texts that change while it is open after the person pressed something are told to the
    // control that holds the keyboard.
    NoticeWindow notice_window;
    NoticeTeller teller;

    host::BusWatcher watcher;
    std::jthread finder;
};

}  // namespace mirn::ui::atspi
