/*
 * Stands in for a Secret Service that has stopped answering. It starts a private dbus-daemon with
 * a gnome-keyring behind it, takes org.freedesktop.secrets on the test's bus, and holds every
 * method call sent to that name or to its own unique name. The filter on the test's bus feeds
 * `State::take`, which either queues each call or, once `answer` was called, hands it to
 * `State::forward`. `forward` runs on a thread of its own and relays the call to the keyring, then
 * sends the keyring's reply back on the test's bus. `State::lock` guards the queue, the counters
 * and the thread list, and `changed` wakes `takes_a_call` whenever a call is taken or finished.
 */
#include "shared/held_secret_service.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "bounded_command/child_process.hpp"
#include "shared/bus_config.hpp"
#include "shared/keyring_daemon.hpp"

namespace mirn::testing {
namespace {

constexpr const char* kService = "org.freedesktop.secrets";
// Bounds how long the private bus daemon may take to print its address.
constexpr std::chrono::seconds kStartLimit{10};

// Returns null when the address cannot be reached or the bus handshake fails; the error itself is
// dropped.
GDBusConnection* connect_to(const std::string& address) {
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

// The first line the bus daemon prints: its address.
std::string read_address(int fd) {
    // Reads one byte at a time so that nothing after the newline is consumed.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 1 && c == '\n') return line;
        if (n == 1) line.push_back(c);
        // End of output before a newline (the daemon closed its output or ended) gives an empty
        // address, which the constructor treats as failure.
        if (n == 0) return {};
        // A failed read is retried every 5 ms until the deadline passes.
        if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

// The text of an error reply, as its first argument carries it.
std::string error_message(GDBusMessage* reply) {
    GVariant* body = g_dbus_message_get_body(reply);
    // Any body other than a single string, including none, is reported as "error".
    if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE("(s)"))) return "error";
    const gchar* text = nullptr;
    g_variant_get(body, "(&s)", &text);
    return text;
}

}  // namespace

// Shared between the object, the GDBus filter and the forwarding threads.
struct HeldSecretService::State {
    std::optional<mirn::bounded_command::ChildProcess> keyring_bus_daemon;
    std::optional<KeyringDaemon> keyring;
    // Private connection to the bus the keyring serves on; `forward` sends the relayed calls over
    // it.
    GDBusConnection* keyring_bus = nullptr;
    // Connection to the test's bus. It holds the service name, and the answers go back to the
    // callers over it.
    GDBusConnection* bus = nullptr;
    // This connection's unique name, so calls addressed to it directly are held as well.
    std::string own_name;
    guint filter = 0;

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    // Calls taken while holding. Each keeps the reference the filter was given until it is
    // forwarded or the destructor drops it.
    std::vector<GDBusMessage*> held;
    // Counts every call ever taken and never goes down, unlike `held_count`.
    std::size_t taken = 0;
    // Set by `answer` and cleared by `hold`. It decides, per call, whether `take` queues it or
    // forwards it at once.
    bool answering = false;
    // One thread per forwarded call. All of them are joined in the destructor before `State` goes
    // away, since each thread uses `this`.
    std::vector<std::jthread> forwards;

    // Asks the keyring behind for `call` and answers its caller with what it said; owns `call`.
    void forward(GDBusMessage* call) {
        // The call is rebuilt rather than resent, because the original carries the test bus's
        // sender and serial.
        GDBusMessage* asked = g_dbus_message_new_method_call(
            kService, g_dbus_message_get_path(call), g_dbus_message_get_interface(call),
            g_dbus_message_get_member(call));
        if (GVariant* body = g_dbus_message_get_body(call)) g_dbus_message_set_body(asked, body);
        // G_MAXINT means GDBus applies no timeout, so this thread waits as long as the keyring
        // takes.
        GDBusMessage* said = g_dbus_connection_send_message_with_reply_sync(
            keyring_bus, asked, G_DBUS_SEND_MESSAGE_FLAGS_NONE, G_MAXINT, nullptr, nullptr,
            nullptr);
        GDBusMessage* answer = nullptr;
        // A failed send, a closed connection or any other local failure gives null, which the
        // caller sees as NoReply.
        if (said == nullptr) {
            answer = g_dbus_message_new_method_error_literal(
                call, "org.freedesktop.DBus.Error.NoReply", "the keyring behind did not answer");
        } else if (g_dbus_message_get_message_type(said) == G_DBUS_MESSAGE_TYPE_ERROR) {
            // The keyring's error name and text are passed through unchanged.
            answer = g_dbus_message_new_method_error_literal(
                call, g_dbus_message_get_error_name(said), error_message(said).c_str());
        } else {
            answer = g_dbus_message_new_method_reply(call);
            if (GVariant* body = g_dbus_message_get_body(said)) {
                g_dbus_message_set_body(answer, body);
            }
        }
        // The answer refers to the original call's serial and sender, so the bus routes it to that
        // caller. After the test's bus is closed, this send fails quietly.
        g_dbus_connection_send_message(bus, answer, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                       nullptr);
        g_object_unref(answer);
        if (said != nullptr) g_object_unref(said);
        g_object_unref(asked);
        g_object_unref(call);
        {
            // `held_count` only drops here, after the answer was sent, so `held()` counts calls
            // still in flight.
            const std::lock_guard guard(lock);
            --held_count;
        }
        changed.notify_all();
    }

    // Calls held or being answered by the keyring behind.
    std::size_t held_count = 0;

    // Takes a call to the service (by its name or the owner's own); once answering, hands it
    // on to the keyring behind on a thread of its own.
    void take(GDBusMessage* call) {
        const std::lock_guard guard(lock);
        ++taken;
        ++held_count;
        // Called from the GDBus worker thread with the lock held. Starting the thread here is safe
        // because `forward` takes the lock only at its end.
        if (answering) {
            forwards.emplace_back([this, call] { forward(call); });
        } else {
            held.push_back(call);
        }
        changed.notify_all();
    }

    static GDBusMessage* filter_call(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                     gpointer data) {
        auto* state = static_cast<State*>(data);
        // Outgoing messages, replies and signals pass through untouched.
        if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            return message;
        }
        const char* destination = g_dbus_message_get_destination(message);
        // Calls without a destination (peer-to-peer) or addressed to another name are left to
        // normal dispatch.
        if (destination == nullptr ||
            (std::string_view(destination) != kService && destination != state->own_name)) {
            return message;
        }
        state->take(message);
        // Returning null keeps the message out of GDBus's dispatch, so nothing answers it, and
        // leaves its reference with `State`.
        return nullptr;
    }
};

HeldSecretService::HeldSecretService(const std::filesystem::path& home,
                                     const std::string& bus_address)
    : state_(std::make_shared<State>()) {
    std::filesystem::create_directories(home / "bus");
    BusConfig config;
    // The daemon picks a socket name inside this folder, and `read_address` learns it.
    config.listen = "unix:dir=" + (home / "bus").string();
    const std::filesystem::path config_path = home / "bus" / "session.conf";
    if (!write_bus_config(config_path, config)) {
        error_ = "the keyring's bus configuration could not be written";
        return;
    }
    // Prints its address on standard output and runs with only PATH in its environment.
    auto daemon = mirn::bounded_command::ChildProcess::start(
        {"/usr/bin/dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + config_path.string()}},
        false, std::vector<std::string>{"PATH=/usr/bin:/bin"});
    if (!daemon) {
        error_ = "the keyring's bus could not be started";
        return;
    }
    state_->keyring_bus_daemon.emplace(std::move(*daemon));
    // Blocks for at most `kStartLimit` if the daemon keeps printing without a newline; a daemon
    // that has ended yields an empty address.
    const std::string keyring_address = read_address(state_->keyring_bus_daemon->output().get());
    if (keyring_address.empty()) {
        error_ = "the keyring's bus printed no address";
        return;
    }
    // The keyring is told the private bus's address, so it never appears on the test's bus.
    state_->keyring.emplace(home / "keyring", keyring_address, KeyringDaemon::Login::unlocked);
    // Copies `installed()`, so a test can tell a machine without gnome-keyring from a real
    // failure.
    if (!state_->keyring->running()) {
        installed_ = state_->keyring->installed();
        error_ = state_->keyring->error();
        return;
    }
    state_->keyring_bus = connect_to(keyring_address);
    state_->bus = connect_to(bus_address);
    if (state_->keyring_bus == nullptr || state_->bus == nullptr) {
        error_ = "a bus could not be reached";
        return;
    }
    state_->own_name = g_dbus_connection_get_unique_name(state_->bus);
    // The filter is added before the name is requested, so no call that arrives right after the
    // name is taken escapes being held.
    state_->filter =
        g_dbus_connection_add_filter(state_->bus, &State::filter_call, state_.get(), nullptr);
    // Not queued behind another owner: the name is the service's or the test fails.
    GVariant* reply = g_dbus_connection_call_sync(
        state_->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", kService, 4U), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    // Stays 0 when the call fails, so a failed RequestName reads as not owning the name.
    guint32 result = 0;
    if (reply != nullptr) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
    }
    // With DO_NOT_QUEUE (4), any reply other than PRIMARY_OWNER (1) means another process has the
    // name; for example, 3 (EXISTS) leaves `error_` set.
    if (result != 1) error_ = "the Secret Service's name could not be taken on the bus";
}

HeldSecretService::~HeldSecretService() {
    State& state = *state_;
    if (state.bus != nullptr) {
        // Removed first so nothing more is taken while the rest is torn down.
        g_dbus_connection_remove_filter(state.bus, state.filter);
        // Leaving the bus: the bus answers the callers of every call still held.
        g_dbus_connection_close_sync(state.bus, nullptr, nullptr);
    }
    // The threads are moved out under the lock but joined outside it. Each `forward` takes the
    // lock to finish, so joining under it would deadlock.
    std::vector<std::jthread> forwards;
    {
        const std::lock_guard guard(state.lock);
        forwards = std::move(state.forwards);
    }
    forwards.clear();
    // Only calls never forwarded are left in `held`; their callers were already answered by the
    // bus when this connection closed.
    for (GDBusMessage* call : state.held) g_object_unref(call);
    if (state.bus != nullptr) g_object_unref(state.bus);
    if (state.keyring_bus != nullptr) {
        g_dbus_connection_close_sync(state.keyring_bus, nullptr, nullptr);
        g_object_unref(state.keyring_bus);
    }
    state.keyring.reset();
    // Kills the daemon's process group and reaps it, after the keyring that used its bus has
    // stopped.
    if (state.keyring_bus_daemon) {
        state.keyring_bus_daemon->kill_group();
        (void)state.keyring_bus_daemon->reap();
    }
}

std::size_t HeldSecretService::taken() const {
    const std::lock_guard guard(state_->lock);
    return state_->taken;
}

std::size_t HeldSecretService::held() const {
    const std::lock_guard guard(state_->lock);
    return state_->held_count;
}

bool HeldSecretService::takes_a_call(std::size_t already, std::chrono::seconds limit) const {
    std::unique_lock guard(state_->lock);
    // Returns true as soon as the count passes `already`, and false if `limit` expires first. For
    // example, with `already` = 2, it returns on the third call taken.
    return state_->changed.wait_for(guard, limit, [&] { return state_->taken > already; });
}

void HeldSecretService::answer() {
    State& state = *state_;
    const std::lock_guard guard(state.lock);
    state.answering = true;
    // Each held call gets its own thread, so a slow reply to one does not delay the others.
    // `held_count` is left as it is until each thread finishes.
    for (GDBusMessage* call : state.held) {
        state.forwards.emplace_back([&state, call] { state.forward(call); });
    }
    state.held.clear();
}

// Calls already handed on keep going; only later calls are queued.
void HeldSecretService::hold() {
    const std::lock_guard guard(state_->lock);
    state_->answering = false;
}

std::size_t HeldSecretService::keyring_items(const std::string& attribute,
                                             const std::string& value) const {
    // Gives 0 when the keyring never started, rather than calling a daemon that is not there.
    if (!state_->keyring || !state_->keyring->running()) return 0;
    return state_->keyring->count_items({{attribute, value}});
}

}  // namespace mirn::testing
