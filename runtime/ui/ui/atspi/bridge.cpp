#include "ui/atspi/bridge.hpp"

#include <cstdlib>

#include "log/log.hpp"
#include "ui/accessibility/tree.hpp"
#include "ui/atspi/bridge_impl.hpp"
#include "ui/atspi/bus_address.hpp"

namespace mirn::ui::atspi {

void Bridge::Impl::find(std::stop_token stop, const std::shared_ptr<Finding>& finding,
                        const std::optional<std::string>& session_address) {
    struct Done {
        Finding& finding;
        ~Done() {
            std::lock_guard lock(finding.lock);
            finding.done = true;
        }
    } done{*finding};
    std::optional<std::string> address = find_accessibility_bus(session_address);
    if (!address || stop.stop_requested()) return;
    std::optional<Connected> found;
    try {
        Connected ready;
        ready.connection = sdbus::createSessionBusConnectionWithAddress(*address);
        ready.registry = sdbus::createProxy(*ready.connection, std::string(kRegistryName),
                                            std::string(kRegistryPath));
        // Registrations are followed from before the list is read, so that none is missed. The
        // match names no sender: the registry's signals come from its unique name.
        ready.registrations = ready.connection->addMatch(
            "type='signal',interface='" + std::string(kRegistryInterface) + "',path='" +
                std::string(kRegistryPath) + "'",
            [this](sdbus::Message& message) {
                std::string bus;
                std::string event;
                message >> bus >> event;
                if (message.getMemberName() == "EventListenerRegistered") {
                    listeners.add(std::move(bus), std::move(event));
                    start_announcing();
                } else if (message.getMemberName() == "EventListenerDeregistered") {
                    listeners.remove(bus, event);
                }
            });
        follow_key_listeners(ready);
        std::vector<sdbus::Struct<std::string, std::string>> events;
        ready.registry->callMethod("GetRegisteredEvents")
            .onInterface(std::string(kRegistryInterface))
            .withTimeout(kSetupLimit)
            .storeResultsTo(events);
        for (auto& event : events) {
            ready.registered.emplace_back(std::get<0>(event), std::get<1>(event));
        }
        found = std::move(ready);
    } catch (const sdbus::Error& error) {
        std::lock_guard lock(finding->lock);
        if (finding->abandoned) return;
        log::warn("screen readers cannot reach the window: the accessibility bus cannot be used",
                  {{log::field::kOp, "atspi"}, {log::field::kError, error.what()}});
        return;
    }
    // Under the lock, so that the bridge is not gone between the look and the wake.
    std::lock_guard lock(finding->lock);
    if (finding->abandoned) return;
    finding->handover = std::move(found);
    if (finding->wake) finding->wake();
}

void Bridge::Impl::take_connection() {
    std::optional<Connected> ready;
    {
        std::lock_guard lock(finding->lock);
        ready.swap(finding->handover);
    }
    if (!ready) return;
    connection = std::move(ready->connection);
    registry = std::move(ready->registry);
    registrations = std::move(ready->registrations);
    key_registrations = std::move(ready->key_registrations);
    key_listeners = ready->key_listeners;
    controller =
        sdbus::createProxy(*connection, std::string(kRegistryName), std::string(kControllerPath));
    for (auto& [bus, event] : ready->registered) listeners.add(std::move(bus), std::move(event));
    unique_name = connection->getUniqueName();
    serving = true;
    export_root();
    embed();
    start_announcing();
}

void Bridge::Impl::embed() {
    registry_root =
        sdbus::createProxy(*connection, std::string(kRegistryName), std::string(kRootPath));
    // Asynchronous: the registry may ask the application about itself before it answers.
    registry_root->callMethodAsync("Embed")
        .onInterface(std::string(kSocketInterface))
        .withArguments(reference({}))
        .uponReplyInvoke([this](const sdbus::Error* error, Reference parent) {
            if (error != nullptr) {
                log::warn("the accessibility registry refused the application",
                          {{log::field::kOp, "atspi"}, {log::field::kError, error->what()}});
                return;
            }
            parent_of_root = std::move(parent);
            embedded = true;
        });
}

void Bridge::Impl::start_announcing() {
    // What the tree shows when someone starts listening is what later events are told against.
    if (announced || listeners.empty() || root == nullptr) return;
    refresh(false);
    announced = snapshot;
}

void Bridge::Impl::refresh(bool force) {
    if (root == nullptr) return;
    if (dirty || force) {
        snapshot = Snapshot(accessibility::build_tree(*root), window_active);
        dirty = false;
        exported = false;
    }
    if (!exported) sync_objects();
}

void Bridge::Impl::sync_objects() {
    exported = true;
    std::unordered_map<std::string, std::unique_ptr<sdbus::IObject>> kept;
    for (const SnapshotNode& node : snapshot.nodes()) {
        if (auto found = objects.find(node.key); found != objects.end()) {
            kept.emplace(node.key, std::move(found->second));
            objects.erase(found);
        } else if (!kept.contains(node.key)) {
            export_node(node.key, node);
            kept.emplace(node.key, std::move(objects[node.key]));
            objects.erase(node.key);
        }
    }
    for (auto& [key, object] : objects) retired.push_back(std::move(object));
    objects = std::move(kept);
}

void Bridge::Impl::export_root() {
    root_object = sdbus::createObject(*connection, std::string(kRootPath));
    sdbus::IObject& o = *root_object;
    const std::string acc(kAccessible);
    const std::string app(kApplication);
    o.registerProperty("Name").onInterface(acc).withGetter([this] { return app_name(); });
    o.registerProperty("Description").onInterface(acc).withGetter([] { return std::string(); });
    o.registerProperty("Parent").onInterface(acc).withGetter([this] { return parent_of_root; });
    o.registerProperty("ChildCount").onInterface(acc).withGetter([this] {
        refresh(false);
        return static_cast<std::int32_t>(snapshot.top().size());
    });
    o.registerProperty("Locale").onInterface(acc).withGetter([] { return std::string(); });
    o.registerProperty("AccessibleId").onInterface(acc).withGetter([] { return std::string(); });
    o.registerMethod("GetChildAtIndex").onInterface(acc).implementedAs([this](std::int32_t i) {
        refresh(false);
        const auto& top = snapshot.top();
        if (i < 0 || static_cast<std::size_t>(i) >= top.size()) return reference_of(-1);
        return reference_of(top[static_cast<std::size_t>(i)]);
    });
    o.registerMethod("GetChildren").onInterface(acc).implementedAs([this] {
        refresh(false);
        return children_refs(-1);
    });
    o.registerMethod("GetIndexInParent").onInterface(acc).implementedAs([] { return -1; });
    o.registerMethod("GetRelationSet").onInterface(acc).implementedAs([] {
        return std::vector<sdbus::Struct<std::uint32_t, std::vector<Reference>>>{};
    });
    o.registerMethod("GetRole").onInterface(acc).implementedAs(
        [] { return static_cast<std::uint32_t>(AtRole::Application); });
    o.registerMethod("GetRoleName").onInterface(acc).implementedAs([] {
        return std::string(role_name_of(AtRole::Application));
    });
    o.registerMethod("GetLocalizedRoleName").onInterface(acc).implementedAs([] {
        return std::string(role_name_of(AtRole::Application));
    });
    o.registerMethod("GetState").onInterface(acc).implementedAs([] {
        return std::vector<std::uint32_t>{0, 0};
    });
    o.registerMethod("GetAttributes").onInterface(acc).implementedAs([] { return Attributes{}; });
    o.registerMethod("GetApplication").onInterface(acc).implementedAs([this] {
        return reference({});
    });
    o.registerMethod("GetInterfaces").onInterface(acc).implementedAs([acc, app] {
        return std::vector<std::string>{acc, app};
    });
    o.registerProperty("ToolkitName").onInterface(app).withGetter([] {
        return std::string("mirn");
    });
    o.registerProperty("Version").onInterface(app).withGetter([] { return std::string("1"); });
    o.registerProperty("AtspiVersion").onInterface(app).withGetter([] {
        return std::string("2.1");
    });
    o.registerProperty("Id")
        .onInterface(app)
        .withGetter([this] { return app_id; })
        .withSetter([this](const std::int32_t& id) { app_id = id; });
    o.registerMethod("GetLocale").onInterface(app).implementedAs([](std::uint32_t) {
        return std::string();
    });
    o.finishRegistration();

    // Clients read a cache of the tree from every application first. The items are left to
    // them to ask for: a cache given here would have to be kept up to date by signals as well,
    // and a stale one would read out names and states that are gone.
    cache_object = sdbus::createObject(*connection, std::string(kCachePath));
    using CacheItem = sdbus::Struct<Reference, Reference, Reference, std::int32_t, std::int32_t,
                                    std::vector<std::string>, std::string, std::uint32_t,
                                    std::string, std::vector<std::uint32_t>>;
    cache_object->registerMethod("GetItems").onInterface(std::string(kCache)).implementedAs([] {
        return std::vector<CacheItem>{};
    });
    cache_object->registerSignal("AddAccessible")
        .onInterface(std::string(kCache))
        .withParameters<CacheItem>();
    cache_object->registerSignal("RemoveAccessible")
        .onInterface(std::string(kCache))
        .withParameters<Reference>();
    cache_object->finishRegistration();
}

void Bridge::Impl::emit(const Event& event) {
    if (!listeners.wants(event.listener_name())) return;
    sdbus::IObject* source = root_object.get();
    if (!event.key.empty()) {
        const auto found = objects.find(event.key);
        if (found == objects.end()) return;
        source = found->second.get();
    }
    const Reference child = event.child_key.empty()
                                ? Reference(std::string(), sdbus::ObjectPath(std::string(kNullPath)))
                                : reference(event.child_key);
    sdbus::Variant any = event.has_child ? sdbus::Variant(child) : sdbus::Variant(event.text);
    source->emitSignal(std::string(event.member))
        .onInterface(std::string(event.interface_name))
        .withArguments(event.detail, event.detail1, event.detail2, any,
                       std::map<std::string, sdbus::Variant>{});
}

void Bridge::Impl::announce(const Snapshot& before, std::vector<Event>& events) {
    teller.tell(before, snapshot, notice_window.open(std::chrono::steady_clock::now()), events);
}

std::string Bridge::Impl::description_of(const SnapshotNode& n) const {
    return description_text(n);
}

void Bridge::note_input() { impl_->notice_window.press(std::chrono::steady_clock::now()); }

Bridge::Bridge(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Bridge::~Bridge() {
    if (!impl_) return;
    impl_->finder.request_stop();
    bool finished = false;
    {
        std::lock_guard lock(impl_->finding->lock);
        impl_->finding->abandoned = true;
        finished = impl_->finding->done;
    }
    if (!impl_->finder.joinable()) return;
    // A finder still waiting on the bus is left to end by itself, with the process at the
    // latest: the window ends now whatever the accessibility bus does. No pool job would do:
    // the wait is in a blocking bus call that nothing can cut short, and a pool drains its jobs
    // before the process ends. Detaching is safe because the finder reads nothing of the bridge:
    // it holds its own share of `finding` and a connection of its own, the callbacks it
    // registers run only where the connection is dispatched (on the window's thread, after the
    // handover an abandoned finder never makes), and its connection goes with it.
    if (finished) {
        impl_->finder.join();
    } else {
        impl_->finder.detach();
    }
}

std::unique_ptr<Bridge> Bridge::start(BridgeOptions options) {
    if (const char* off = std::getenv(std::string(kNoBridgeVariable).c_str());
        off != nullptr && std::string_view(off) == "1") {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(std::move(options));
    Impl* self = impl.get();
    impl->finding->wake = impl->options.wake;
    impl->finder = std::jthread([self, finding = impl->finding,
                                 address = impl->options.session_address](std::stop_token stop) {
        self->find(stop, finding, address);
    });
    return std::unique_ptr<Bridge>(new Bridge(std::move(impl)));
}

void Bridge::process(const BridgeTurn& turn) {
    Impl& self = *impl_;
    self.root = &turn.root;
    self.turn_activate = turn.activate;
    self.turn_focus = turn.focus;
    self.placement = turn.placement;
    if (turn.active != self.window_active) {
        self.window_active = turn.active;
        self.dirty = true;
        self.acted = true;
    }
    if (!self.serving) {
        if (!self.connection) self.take_connection();
        if (!self.serving) {
            self.root = nullptr;
            self.turn_activate = nullptr;
            self.turn_focus = nullptr;
            return;
        }
    }
    self.retired.clear();
    bool more = false;
    try {
        int handled = 0;
        while (handled < kRequestsPerTurn && self.connection->processPendingRequest()) ++handled;
        more = handled == kRequestsPerTurn;
        sdbus::IConnection::PollData data = self.connection->getEventLoopPollData();
        self.watcher.arm(data.fd, data.events, more ? 0 : data.getPollTimeout());
    } catch (const sdbus::Error& error) {
        self.serving = false;
        log::warn("screen readers lost the window: the accessibility bus broke",
                  {{log::field::kOp, "atspi"}, {log::field::kError, error.what()}});
    }
    self.root = nullptr;
    self.turn_activate = nullptr;
    self.turn_focus = nullptr;
}

void Bridge::turn_ended(const BridgeTurn& turn, bool drawn) {
    Impl& self = *impl_;
    self.notice_window.turn(std::chrono::steady_clock::now(), turn.busy);
    if (drawn) self.dirty = true;
    // The window took or lost the keyboard without a frame.
    if (turn.active != self.window_active) {
        self.window_active = turn.active;
        self.dirty = true;
        self.acted = true;
    }
    if (!self.serving || self.listeners.empty()) {
        self.announced.reset();
        return;
    }
    // An action whose change drew nothing (focus moved without a ring) still changed the tree.
    if (!drawn && !self.acted) return;
    self.acted = false;
    self.root = &turn.root;
    self.placement = turn.placement;
    self.refresh(true);
    // Compared with what the listeners last heard rather than with the tree requests were
    // served from, which may already show what an action of this turn changed.
    if (self.announced) {
        try {
            std::vector<Event> events = changes(*self.announced, self.snapshot);
            self.announce(*self.announced, events);
            for (const Event& event : events) self.emit(event);
        } catch (const sdbus::Error& error) {
            log::warn("an accessibility event could not be sent",
                      {{log::field::kOp, "atspi"}, {log::field::kError, error.what()}});
        }
    }
    self.announced = self.snapshot;
    self.root = nullptr;
}

bool Bridge::connected() const { return impl_->serving; }

bool Bridge::listening() const { return impl_->serving && !impl_->listeners.empty(); }

}  // namespace mirn::ui::atspi
