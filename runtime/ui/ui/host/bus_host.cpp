/*
 * Serves the ActionHost's requests on the session bus: each registered method checks the sender's
 * user id against the program's own, sizes its string arguments, names the sender as the host's
 * caller for that request, and answers with what the host returns. Requests run only inside
 * `process`, which points `turn` at the current turn, drains at most 64 queued calls, then clears
 * it. `process` then arms the watcher with the connection's descriptor and a timeout: 50 ms at
 * most while the host still has pending work, zero when the drain hit its cap. Any sd-bus failure
 * while draining or arming stops serving for good.
 */
#include "ui/host/bus_host.hpp"

#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>
#include <utility>

#include "json/error.hpp"
#include "log/log.hpp"
#include "ui/host/bus_watcher.hpp"
#include "ui/host/caller_check.hpp"
#include "ui/host/outcome.hpp"
#include "ui/host/vocabulary.hpp"

namespace mirn::ui::host {
namespace {

// When a turn handles exactly this many, more may be queued, so `process` arms the watcher with a
// zero timeout instead of waiting.
constexpr int kRequestsPerTurn = 64;
// While invocations or waiting control changes remain, the watcher's timeout is capped at this, so
// the next turn comes soon even with no bus traffic.
constexpr int kPendingPollMs = 50;
constexpr std::string_view kFailedError = "org.freedesktop.DBus.Error.Failed";
constexpr std::string_view kLimitsError = "org.freedesktop.DBus.Error.LimitsExceeded";
constexpr std::string_view kFileExistsError = "org.freedesktop.DBus.Error.FileExists";
// The bus lets a caller send a string of up to a gigabyte; none of the host's arguments needs
// more than this, and refusing before parsing keeps one call from holding the program up.
constexpr std::size_t kMaxArgumentBytes = 1024 * 1024;

// No message, or credentials the bus cannot give, yields nullopt rather than an exception;
// `check_caller` decides what that means.
std::optional<uid_t> sender_uid(const sdbus::Message* message) {
    if (message == nullptr) return std::nullopt;
    try {
        return message->getCredsUid();
    } catch (const sdbus::Error&) {
        return std::nullopt;
    }
}

// An empty name stands for the program itself in `ActionHost::set_caller`.
std::string sender_name(const sdbus::Message* message) {
    if (message == nullptr) return {};
    try {
        return message->getSender();
    } catch (const sdbus::Error&) {
        return {};
    }
}

// Throws for the first argument over the limit; a 2,000,000-byte string is refused with both its
// size and 1048576 in the message.
void refuse_oversized(std::initializer_list<std::string_view> arguments) {
    for (std::string_view argument : arguments) {
        if (argument.size() > kMaxArgumentBytes) {
            throw sdbus::Error(std::string(kLimitsError),
                               "an argument of " + std::to_string(argument.size()) +
                                   " bytes is over the limit of 1 MiB (" +
                                   std::to_string(kMaxArgumentBytes) + " bytes)");
        }
    }
}

// Asks the bus for the name, queueing behind an instance that holds it: once that one leaves,
// the bus hands the name over and requests start arriving. True when the name is ours now.
bool request_name_in_queue(sdbus::IConnection& connection, const std::string& name) {
    // Standard RequestName replies: 1 primary owner, 4 already owner; any other (such as 2,
    // queued) answers false.
    constexpr std::uint32_t kPrimaryOwner = 1;
    constexpr std::uint32_t kAlreadyOwner = 4;
    auto daemon = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    std::uint32_t reply = 0;
    // No flags: queue, and let no later instance take the name away.
    daemon->callMethod("RequestName")
        .onInterface("org.freedesktop.DBus")
        .withArguments(name, std::uint32_t{0})
        .storeResultsTo(reply);
    return reply == kPrimaryOwner || reply == kAlreadyOwner;
}

}  // namespace

// Owns the connection and the object exported on it; `turn` points at the current turn only while
// `process` drains requests.
struct BusHost::Impl {
    Impl(std::unique_ptr<sdbus::IConnection> bus, ActionHost& served, const BusHostOptions& options)
        : connection(std::move(bus)),
          object(sdbus::createObject(*connection, std::string(kObjectPath))),
          host(served),
          own_uid(geteuid()),
          watcher(options.wake ? options.wake : [] {}) {}

    void register_methods();

    // Runs one request's body after the caller check, with the current turn. Everything a
    // body throws leaves as a D-Bus error: nothing but sdbus::Error may cross sd-bus.
    template <class Body>
    auto serve(Body&& body) {
        // The caller check comes before anything else, so a refused sender learns nothing, not
        // even whether a turn is running.
        auto allowed = check_caller(sender_uid(object->getCurrentlyProcessedMessage()), own_uid);
        if (!allowed) throw sdbus::Error(std::string(kAccessDeniedError), allowed.error());
        // Handlers run only from `processPendingRequest` in `process`, where `turn` is set; this
        // guards any other path.
        if (turn == nullptr) {
            throw sdbus::Error(std::string(kFailedError), "the host is between turns");
        }
        // The request's sender owns what it starts; the program itself is the caller otherwise.
        host.set_caller(sender_name(object->getCurrentlyProcessedMessage()));
        // Resets the caller to the program when the body returns or throws, so a later internal
        // request is not charged to this sender.
        struct BackToProgram {
            ActionHost& host;
            ~BackToProgram() { host.set_caller({}); }
        } back_to_program{host};
        try {
            return body(*turn);
        } catch (const sdbus::Error&) {
            // An sdbus::Error from the body, such as a refusal, passes through unchanged.
            throw;
        } catch (const std::exception& error) {
            // A library's message may quote what the caller sent: only a prefix goes back.
            throw sdbus::Error(std::string(kFailedError), json::echo_prefix(error.what()));
        }
    }

    // As serve, after refusing any argument over the size limit.
    template <class Body>
    auto serve_sized(std::initializer_list<std::string_view> arguments, Body&& body) {
        refuse_oversized(arguments);
        return serve(std::forward<Body>(body));
    }

    // True once saved; a refusal or failure is an error naming why.
    bool save_frame(const Turn& t, const std::string& path) {
        // Succeeds with true; any failure is turned into a D-Bus error below.
        auto saved = host.save_frame(t, path);
        if (saved) return true;
        // The error-code form: the throwing one would quote the whole path, however long.
        std::error_code unknown;
        // If the status cannot be read, `unknown` is set and the path counts as absent, so the
        // error is the generic Failed rather than FileExists.
        const auto type = std::filesystem::symlink_status(path, unknown).type();
        const bool exists = !unknown && type != std::filesystem::file_type::not_found;
        throw sdbus::Error(std::string(exists ? kFileExistsError : kFailedError), saved.error());
    }

    // Once `serving` is false, `process` returns at once on every later turn and `is_serving`
    // reports false.
    void stop(const char* error) {
        serving = false;
        log::warn("the action host stopped serving",
                  {{log::field::kOp, "action_host"}, {log::field::kError, error}});
    }

    // Declared in the order of destruction's needs: the watcher stops first, then the object
    // leaves the connection, then the connection closes.
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<sdbus::IObject> object;
    ActionHost& host;
    uid_t own_uid;
    const Turn* turn = nullptr;
    bool serving = true;
    BusWatcher watcher;
};

// Zero-argument methods use `serve` directly, having nothing to size. Poll ignores the turn but
// still needs one, since `serve` refuses between turns.
void BusHost::Impl::register_methods() {
    const std::string iface(kInterfaceName);
    object->registerMethod("Resources").onInterface(iface).implementedAs([this]() {
        return serve([&](const Turn& t) { return host.resources(t.root); });
    });
    object->registerMethod("Resource")
        .onInterface(iface)
        .implementedAs([this](const std::string& id) {
            return serve_sized({id}, [&](const Turn& t) { return host.resource(t.root, id); });
        });
    object->registerMethod("Invoke").onInterface(iface).implementedAs(
        [this](const std::string& resource, const std::string& action, const std::string& args) {
            return serve_sized({resource, action, args}, [&](const Turn& t) {
                return outcome_json(host.invoke(t, resource, action, args));
            });
        });
    object->registerMethod("StartOperation")
        .onInterface(iface)
        .implementedAs(
            [this](const std::string& name, std::uint8_t kind, const std::string& payload) {
                return serve_sized({name, payload}, [&](const Turn& t) {
                    return outcome_json(host.start_operation(t, name, kind, payload));
                });
            });
    object->registerMethod("Dispatch")
        .onInterface(iface)
        .implementedAs([this](const std::string& action, const std::string& payload) {
            return serve_sized({action, payload}, [&](const Turn& t) {
                return outcome_json(host.dispatch(t, action, payload));
            });
        });
    object->registerMethod("Poll").onInterface(iface).implementedAs(
        [this](const std::string& invocation) {
            return serve_sized({invocation},
                               [&](const Turn&) { return outcome_json(host.poll(invocation)); });
        });
    object->registerMethod("Cancel").onInterface(iface).implementedAs(
        [this](const std::string& invocation) {
            return serve_sized({invocation}, [&](const Turn& t) {
                return outcome_json(host.cancel(t.root, invocation));
            });
        });
    object->registerMethod("Snapshot").onInterface(iface).implementedAs([this]() {
        return serve([&](const Turn& t) { return host.snapshot(t.root); });
    });
    object->registerMethod("Accessibility").onInterface(iface).implementedAs([this]() {
        return serve([&](const Turn& t) {
            // Completing the tree first lets lazily built list items appear in the accessibility
            // answer.
            if (t.complete != nullptr) (*t.complete)();
            return host.accessibility(t.root, t.zoom);
        });
    });
    object->registerMethod("Search").onInterface(iface).implementedAs(
        [this](const std::string& text) {
            return serve_sized({text}, [&](const Turn& t) { return host.search(t.root, text); });
        });
    object->registerMethod("SaveFrame")
        .onInterface(iface)
        .implementedAs([this](const std::string& path) {
            // The reply is always true; a failed save leaves as a D-Bus error instead.
            return serve_sized({path}, [&](const Turn& t) { return save_frame(t, path); });
        });
    object->registerMethod("Activate")
        .onInterface(iface)
        .implementedAs(
            [this](const std::string& id, const std::string& action, const std::string& value) {
                return serve_sized({id, action, value}, [&](const Turn& t) {
                    return outcome_json(host.activate(t, id, action, value));
                });
            });
    object->finishRegistration();
}

// Any sdbus::Error while connecting, requesting the name, creating the object or registering
// methods ends in nullptr with a warning, so the program runs without the host.
std::unique_ptr<BusHost> BusHost::open(ActionHost& host, BusHostOptions options) {
    try {
        std::unique_ptr<sdbus::IConnection> connection =
            options.bus_address ? sdbus::createSessionBusConnectionWithAddress(*options.bus_address)
                                : sdbus::createSessionBusConnection();
        // Methods are registered even when the name is only queued for; they begin receiving
        // requests once the bus hands the name over.
        const bool owned = request_name_in_queue(*connection, options.app_id);
        auto impl = std::make_unique<Impl>(std::move(connection), host, options);
        impl->register_methods();
        if (!owned) {
            log::warn(
                "another instance holds the action host's bus name; this one serves once "
                "it is released",
                {{log::field::kOp, "action_host"}, {"name", options.app_id}});
        }
        return std::unique_ptr<BusHost>(new BusHost(std::move(impl)));
    } catch (const sdbus::Error& error) {
        log::warn("running without the action host: the session bus cannot be used",
                  {{log::field::kOp, "action_host"}, {log::field::kError, error.what()}});
        return nullptr;
    }
}

BusHost::BusHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

BusHost::~BusHost() = default;

void BusHost::process(const Turn& turn) {
    Impl& self = *impl_;
    if (!self.serving) return;
    // Set only for the drain below and cleared on both exits, so `serve` never sees a turn that
    // has ended.
    self.turn = &turn;
    bool more = false;
    try {
        int handled = 0;
        while (handled < kRequestsPerTurn && self.connection->processPendingRequest()) ++handled;
        // Hitting the cap is read as "maybe more"; fewer means the queue emptied.
        more = handled == kRequestsPerTurn;
    } catch (const sdbus::Error& error) {
        // Cleared before stopping so no stale pointer outlives this turn.
        self.turn = nullptr;
        self.stop(error.what());
        return;
    }
    self.turn = nullptr;

    try {
        sdbus::IConnection::PollData data = self.connection->getEventLoopPollData();
        int timeout = data.getPollTimeout();
        if (self.host.has_pending()) {
            // A negative timeout means no deadline, which becomes 50 ms; otherwise the smaller
            // wins, so 200 becomes 50 and 10 stays 10.
            timeout = timeout < 0 ? kPendingPollMs : std::min(timeout, kPendingPollMs);
        }
        // Queued requests outrank the pending cap: the next turn must come at once.
        if (more) timeout = 0;
        self.watcher.arm(data.fd, data.events, timeout);
    } catch (const sdbus::Error& error) {
        // A connection that cannot report its poll data can no longer be watched, so serving
        // stops.
        self.stop(error.what());
    }
}

bool BusHost::is_serving() const { return impl_->serving; }

}  // namespace mirn::ui::host
