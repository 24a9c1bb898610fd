/*
 * Runs gnome-keyring-daemon with only its secrets component, under a private HOME and private XDG
 * folders, on a given bus. The constructor spawns it with a pipe on standard input, feeds it the
 * test password when the login keyring is wanted, and then polls the bus until the Secret Service
 * is served. The other methods reach the daemon through the same connection with synchronous calls
 * that time out after `kCallLimitMs`. Any failure is recorded in `error_`, and every method checks
 * for a missing connection before calling.
 */
#include "shared/keyring_daemon.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include "bounded_command/program_lookup.hpp"
#include "bounded_command/spawn.hpp"

namespace mirn::testing {
namespace {

constexpr std::string_view kPassword = "keyring test password";
constexpr std::chrono::seconds kStartLimit{10};
// Timeout for each call in milliseconds, so a hung daemon cannot stall a test for ever.
constexpr int kCallLimitMs = 5000;
constexpr const char* kService = "org.freedesktop.secrets";
constexpr const char* kServiceObject = "/org/freedesktop/secrets";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";

// One call on the bus with its reply, or null.
GVariant* call(GDBusConnection* bus, const char* destination, const char* object,
               const char* interface, const char* method, GVariant* arguments,
               const char* reply_type) {
    // The reply must match `reply_type`. On a mismatch, an error reply or a timeout, the result is
    // null and the error is dropped.
    return g_dbus_connection_call_sync(bus, destination, object, interface, method, arguments,
                                       G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE,
                                       kCallLimitMs, nullptr, nullptr);
}

bool service_owned(GDBusConnection* bus) {
    GVariant* reply =
        call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "NameHasOwner", g_variant_new("(s)", kService), "(b)");
    if (reply == nullptr) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

// The default collection's object path, or "/" while there is none.
std::string default_collection(GDBusConnection* bus) {
    GVariant* reply = call(bus, kService, kServiceObject, kServiceInterface, "ReadAlias",
                           g_variant_new("(s)", "default"), "(o)");
    // A failed call also gives "/", so callers cannot tell it from a missing collection.
    if (reply == nullptr) return "/";
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    std::string answer = path;
    g_variant_unref(reply);
    return answer;
}

bool ended(pid_t pid) {
    int status = 0;
    // Reaps the child when it has ended. The caller must then forget `pid_`, since the pid can no
    // longer be waited on.
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

KeyringDaemon::KeyringDaemon(const std::filesystem::path& home, const std::string& bus_address,
                             Login login)
    : home_(home) {
    const auto program =
        mirn::bounded_command::find_program("gnome-keyring-daemon", "/usr/bin:/bin");
    if (!program) {
        installed_ = false;
        error_ = "gnome-keyring-daemon is not installed (Debian package gnome-keyring)";
        return;
    }
    for (const char* folder : {"data", "config", "cache", "runtime"}) {
        std::filesystem::create_directories(home_ / folder);
    }
    // The XDG base directory rules require XDG_RUNTIME_DIR to be accessible to its owner only
    // (0700).
    std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);
    const std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin",
        "HOME=" + home_.string(),
        "XDG_DATA_HOME=" + (home_ / "data").string(),
        "XDG_CONFIG_HOME=" + (home_ / "config").string(),
        "XDG_CACHE_HOME=" + (home_ / "cache").string(),
        "XDG_RUNTIME_DIR=" + (home_ / "runtime").string(),
        "DBUS_SESSION_BUS_ADDRESS=" + bus_address,
    };
    // The login keyring is made and unlocked with the password read to the end of its input.
    int input[2];
    // O_CLOEXEC keeps the pipe's ends out of other children. The spawn is given the read end as
    // standard input.
    if (::pipe2(input, O_CLOEXEC) != 0) {
        error_ = "no pipe for the keyring password";
        return;
    }
    mirn::bounded_command::Command command{"gnome-keyring-daemon",
                                           {"--foreground", "--components=secrets"}};
    if (login == Login::unlocked) command.args.emplace_back("--unlock");
    // Standard output goes to /dev/null and standard error is inherited, so the daemon's
    // diagnostics show in the test log.
    auto pid = mirn::bounded_command::spawn_process(
        *program, command,
        {input[0], mirn::bounded_command::kDevNull, mirn::bounded_command::kInherited},
        environment);
    ::close(input[0]);
    // Recorded before the write so the destructor stops the daemon even if later steps fail.
    if (pid) pid_ = *pid;
    // Closing the write end right after this sends end of input, which marks the end of the
    // password. With `Login::none`, nothing is written.
    if (pid && login == Login::unlocked) {
        (void)!::write(input[1], kPassword.data(), kPassword.size());
    }
    ::close(input[1]);
    if (!pid) {
        error_ = "gnome-keyring-daemon could not be started";
        return;
    }

    bus_ = g_dbus_connection_new_for_address_sync(
        bus_address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (bus_ == nullptr) {
        error_ = "the test's bus could not be reached";
        return;
    }
    // Ready once it serves the name and, when it has one, its login keyring is the default.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    // Polls every 20 ms for up to `kStartLimit`.
    while (std::chrono::steady_clock::now() < deadline) {
        // A daemon that has already exited fails at once instead of waiting out the deadline.
        if (ended(pid_)) {
            pid_ = -1;
            error_ = "gnome-keyring-daemon ended at start";
            return;
        }
        // With `Login::unlocked`, owning the name is not enough; the login keyring must also be
        // the default alias, so tests never race its creation.
        if (service_owned(bus_) && (login == Login::none || default_collection(bus_) != "/")) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // `pid_` is kept here, so the destructor still terminates a daemon that was slow to start.
    error_ = "gnome-keyring-daemon did not serve the Secret Service in time";
}

KeyringDaemon::~KeyringDaemon() {
    if (bus_ != nullptr) {
        g_dbus_connection_close_sync(bus_, nullptr, nullptr);
        g_object_unref(bus_);
    }
    // Skipped when spawning failed or `ended` already reaped the child. Otherwise it waits until
    // SIGTERM has taken effect.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool KeyringDaemon::lock_default_collection() {
    if (bus_ == nullptr) return false;
    const std::string collection = default_collection(bus_);
    if (collection == "/") return false;
    GVariantBuilder paths;
    g_variant_builder_init(&paths, G_VARIANT_TYPE("ao"));
    g_variant_builder_add(&paths, "o", collection.c_str());
    // The reply's objects and prompt path are not inspected, so true means only that the daemon
    // answered Lock.
    GVariant* reply = call(bus_, kService, kServiceObject, kServiceInterface, "Lock",
                           g_variant_new("(ao)", &paths), "(aoo)");
    if (reply == nullptr) return false;
    g_variant_unref(reply);
    return true;
}

std::size_t KeyringDaemon::count_items(const std::map<std::string, std::string>& attributes) {
    if (bus_ == nullptr) return 0;
    GVariantBuilder query;
    g_variant_builder_init(&query, G_VARIANT_TYPE("a{ss}"));
    for (const auto& [name, value] : attributes) {
        g_variant_builder_add(&query, "{ss}", name.c_str(), value.c_str());
    }
    GVariant* reply = call(bus_, kService, kServiceObject, kServiceInterface, "SearchItems",
                           g_variant_new("(a{ss})", &query), "(aoao)");
    if (reply == nullptr) return 0;
    // SearchItems answers two arrays, the unlocked matches first and then the locked ones.
    GVariant* unlocked = g_variant_get_child_value(reply, 0);
    GVariant* locked = g_variant_get_child_value(reply, 1);
    // Both arrays are added together, so locking a collection does not change the count.
    const std::size_t count = g_variant_n_children(unlocked) + g_variant_n_children(locked);
    g_variant_unref(unlocked);
    g_variant_unref(locked);
    g_variant_unref(reply);
    return count;
}

}  // namespace mirn::testing
