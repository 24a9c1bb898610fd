/*
 * Exposes an ActionHost as methods of a D-Bus object. open connects, takes the name, builds Impl
 * and registers every method. Each method handler goes through serve, which checks the caller's
 * uid, requires the current Turn and turns thrown exceptions into D-Bus errors. process publishes
 * the Turn, answers a bounded number of pending requests, clears the Turn, then arms the watcher
 * with the bus fd and a timeout. Any sdbus failure in process stops the service for good.
 */
#include "mirn_ui/host/bus_host.hpp"

#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string_view>
#include <utility>

#include "log/log.hpp"
#include "mirn_ui/host/bus_watcher.hpp"
#include "mirn_ui/host/caller_check.hpp"
#include "mirn_ui/host/outcome.hpp"
#include "mirn_ui/host/vocabulary.hpp"

namespace mirn::ui::host {
namespace {

// Reaching this cap means more requests may be waiting, so the watcher is armed with a zero
// timeout to wake the loop at once.
constexpr int kRequestsPerTurn = 64;
// The watcher timeout while the host has pending invocations.
constexpr int kPendingPollMs = 50;
constexpr std::string_view failed_error = "org.freedesktop.DBus.Error.Failed";

// A missing message, or a sender whose uid cannot be read, gives nothing; check_caller then
// decides.
std::optional<uid_t> sender_uid(const sdbus::Message* message) {
    if (message == nullptr) return std::nullopt;
    try {
        return message->getCredsUid();
    } catch (const sdbus::Error&) {
        return std::nullopt;
    }
}

}  // namespace

struct BusHost::Impl {
    Impl(std::unique_ptr<sdbus::IConnection> bus, ActionHost& served,
         const BusHostOptions& options)
        : connection(std::move(bus)),
          object(sdbus::createObject(*connection, std::string(object_path))),
          host(served),
          own_uid(geteuid()),
          watcher(options.wake ? options.wake : [] {}) {}

    void register_methods();

    // Runs one request's body after the caller check, with the current turn. Everything a
    // body throws leaves as a D-Bus error: nothing but sdbus::Error may cross sd-bus.
    template <class Body>
    auto serve(Body&& body) {
        // The caller check comes first, so a refused caller never reaches the turn or the body.
        auto allowed = check_caller(sender_uid(object->getCurrentlyProcessedMessage()), own_uid);
        if (!allowed) throw sdbus::Error(std::string(access_denied_error), allowed.error());
        // turn is set only inside process, where requests are dispatched; a request handled at any
        // other time is refused here.
        if (turn == nullptr) {
            throw sdbus::Error(std::string(failed_error), "the host is between turns");
        }
        try {
            return body(*turn);
        } catch (const sdbus::Error&) {
            throw;
        } catch (const std::exception& error) {
            throw sdbus::Error(std::string(failed_error), error.what());
        }
    }

    // Once serving is false, process returns at once and is_serving reports false.
    void stop(const char* error) {
        serving = false;
        log::warn("the action host stopped serving",
                  {{log::field::op, "action_host"}, {log::field::error, error}});
    }

    // Declared in the order of destruction's needs: the watcher stops first, then the object
    // leaves the connection, then the connection closes.
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<sdbus::IObject> object;
    ActionHost& host;
    uid_t own_uid;
    // Points to the caller's Turn only while process runs; it is null otherwise.
    const Turn* turn = nullptr;
    bool serving = true;
    BusWatcher watcher;
};

void BusHost::Impl::register_methods() {
    const std::string iface(interface_name);
    // Each handler captures this, so Impl must outlive the object's registration. Handlers that
    // yield an outcome pass it through outcome_json before answering.
    object->registerMethod("Resources").onInterface(iface).implementedAs([this]() {
        return serve([&](const Turn& t) { return host.resources(t.root); });
    });
    object->registerMethod("Resource")
        .onInterface(iface)
        .implementedAs([this](const std::string& id) {
            return serve([&](const Turn& t) { return host.resource(t.root, id); });
        });
    object->registerMethod("Invoke").onInterface(iface).implementedAs(
        [this](const std::string& resource, const std::string& action, const std::string& args) {
            return serve([&](const Turn& t) {
                return outcome_json(host.invoke(t, resource, action, args));
            });
        });
    object->registerMethod("StartOperation")
        .onInterface(iface)
        .implementedAs(
            [this](const std::string& name, std::uint8_t kind, const std::string& payload) {
                return serve([&](const Turn& t) {
                    return outcome_json(host.start_operation(t, name, kind, payload));
                });
            });
    object->registerMethod("Dispatch")
        .onInterface(iface)
        .implementedAs([this](const std::string& action, const std::string& payload) {
            return serve(
                [&](const Turn& t) { return outcome_json(host.dispatch(t, action, payload)); });
        });
    object->registerMethod("Poll").onInterface(iface).implementedAs(
        [this](const std::string& invocation) {
            // Poll looks only at the invocation id, so it ignores the turn's tree.
            return serve([&](const Turn&) { return outcome_json(host.poll(invocation)); });
        });
    object->registerMethod("Snapshot").onInterface(iface).implementedAs([this]() {
        return serve([&](const Turn& t) { return host.snapshot(t.root); });
    });
    object->registerMethod("Accessibility").onInterface(iface).implementedAs([this]() {
        return serve([&](const Turn& t) { return host.accessibility(t.root); });
    });
    object->registerMethod("Search").onInterface(iface).implementedAs(
        [this](const std::string& text) {
            return serve([&](const Turn& t) { return host.search(t.root, text); });
        });
    object->registerMethod("SaveFrame")
        .onInterface(iface)
        .implementedAs([this](const std::string& path) {
            return serve([&](const Turn& t) { return host.save_frame(t, path); });
        });
    object->registerMethod("Activate")
        .onInterface(iface)
        .implementedAs(
            [this](const std::string& id, const std::string& action, const std::string& value) {
                return serve([&](const Turn& t) {
                    return outcome_json(host.activate(t, id, action, value));
                });
            });
    // Registration is completed only after every method has been added.
    object->finishRegistration();
}

// Any sdbus::Error while connecting, taking the name, exporting the object or registering methods
// ends in one warning and a null host.
std::unique_ptr<BusHost> BusHost::open(ActionHost& host, BusHostOptions options) {
    try {
        std::unique_ptr<sdbus::IConnection> connection =
            options.bus_address ? sdbus::createSessionBusConnectionWithAddress(*options.bus_address)
                                : sdbus::createSessionBusConnection();
        // sdbus throws when the name cannot be acquired, for example when it is already taken.
        connection->requestName(options.app_id);
        auto impl = std::make_unique<Impl>(std::move(connection), host, options);
        impl->register_methods();
        // The constructor is private, so make_unique cannot reach it.
        return std::unique_ptr<BusHost>(new BusHost(std::move(impl)));
    } catch (const sdbus::Error& error) {
        log::warn("running without the action host: the session bus cannot be used",
                  {{log::field::op, "action_host"}, {log::field::error, error.what()}});
        return nullptr;
    }
}

BusHost::BusHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defaulted here, where Impl is complete, so the unique_ptr can destroy it.
BusHost::~BusHost() = default;

void BusHost::process(const Turn& turn) {
    Impl& self = *impl_;
    if (!self.serving) return;
    // The turn is published for serve, and it is cleared on both the success and error paths so
    // that it never outlives this call.
    self.turn = &turn;
    bool more = false;
    try {
        int handled = 0;
        while (handled < kRequestsPerTurn && self.connection->processPendingRequest()) ++handled;
        // Exactly 64 handled is taken to mean the queue may not be empty.
        more = handled == kRequestsPerTurn;
    } catch (const sdbus::Error& error) {
        self.turn = nullptr;
        self.stop(error.what());
        return;
    }
    self.turn = nullptr;

    try {
        sdbus::IConnection::PollData data = self.connection->getEventLoopPollData();
        // A negative value means the connection needs no timeout.
        int timeout = data.getPollTimeout();
        if (self.host.has_pending()) {
            // Pending invocations cap the wait at 50 ms: -1 becomes 50, 200 becomes 50, and 20
            // stays 20.
            timeout = timeout < 0 ? kPendingPollMs : std::min(timeout, kPendingPollMs);
        }
        // Remaining requests override every other timeout.
        if (more) timeout = 0;
        // Hands the fd, its events and the timeout to the watcher for this wait.
        self.watcher.arm(data.fd, data.events, timeout);
    } catch (const sdbus::Error& error) {
        // Failing to obtain the poll data also ends the service.
        self.stop(error.what());
    }
}

bool BusHost::is_serving() const { return impl_->serving; }

}  // namespace mirn::ui::host
