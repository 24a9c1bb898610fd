#include "account_store/secret_service_key.hpp"

#include <fmt/format.h>
#include <gio/gio.h>
#include <libsecret/secret.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "account_store/paths.hpp"
#include "file_lock/file_lock.hpp"

namespace mirn::account_store {

namespace {

constexpr std::string_view kServiceName = "org.freedesktop.secrets";
constexpr std::chrono::milliseconds kBusProbeTimeout{1000};
constexpr int kBusProbeTimeoutMs = static_cast<int>(kBusProbeTimeout.count());
constexpr const char* kItemLabel = "Mirn Settings account vault key";

// How long one call to the Secret Service itself may take: the one second, unless the
// environment names another patience. Tests lengthen it, so that a call the window's thread made
// to a service that holds its calls would hold the window until the test lets the service answer,
// where a second's wait would pass unseen.
std::chrono::milliseconds service_call_limit() {
    static const std::chrono::milliseconds limit = [] {
        const char* text = std::getenv(kSecretServicePatienceVariable);
        if (text == nullptr) return kBusProbeTimeout;
        const std::string_view value(text);
        long milliseconds = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), milliseconds);
        if (error != std::errc() || end != value.data() + value.size() || milliseconds <= 0) {
            return kBusProbeTimeout;
        }
        return std::chrono::milliseconds(milliseconds);
    }();
    return limit;
}

const SecretSchema* vault_key_schema() {
    static const SecretSchema schema = {
        "io.mirn.settings.AccountVaultKey",
        SECRET_SCHEMA_NONE,
        {{"vault", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// GLib would otherwise try to autolaunch a bus when none is configured.
bool session_bus_configured() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (runtime_dir == nullptr || *runtime_dir == '\0') return false;
    std::error_code error;
    return std::filesystem::is_socket(std::filesystem::path(runtime_dir) / "bus", error);
}

bool call_bool(GDBusConnection* bus, const char* method, GVariant* parameters) {
    VariantPtr reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        parameters, G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kBusProbeTimeoutMs, nullptr,
        nullptr));
    if (!reply) return false;
    gboolean answer = FALSE;
    g_variant_get(reply.get(), "(b)", &answer);
    return answer != FALSE;
}

// The Hello a bus expects before anything else, with a time limit.
bool greet_bus(GDBusConnection* bus) {
    VariantPtr reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello",
        nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kBusProbeTimeoutMs, nullptr,
        nullptr));
    return reply != nullptr;
}

bool service_activatable(GDBusConnection* bus) {
    VariantPtr reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
        kBusProbeTimeoutMs, nullptr, nullptr));
    if (!reply) return false;
    GVariantIter* names = nullptr;
    g_variant_get(reply.get(), "(as)", &names);
    bool found = false;
    const gchar* name = nullptr;
    while (!found && g_variant_iter_next(names, "&s", &name)) found = name == kServiceName;
    g_variant_iter_free(names);
    return found;
}

// Cancels a blocking GIO call that has not finished within `limit`.
class Deadline {
  public:
    explicit Deadline(std::chrono::milliseconds limit)
        : cancellable_(g_cancellable_new()), timer_([this, limit](std::stop_token) {
              std::unique_lock lock(mutex_);
              if (!finished_.wait_for(lock, limit, [this] { return done_; })) {
                  g_cancellable_cancel(cancellable_.get());
              }
          }) {}
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    ~Deadline() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        finished_.notify_one();
    }

    GCancellable* cancellable() const { return cancellable_.get(); }

  private:
    std::unique_ptr<GCancellable, ObjectUnref> cancellable_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::jthread timer_;  // last: joined before the members it uses go away
};

bool secret_service_answers() {
    if (!session_bus_configured()) return false;
    GError* raw_error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error);
    ErrorPtr error(raw_error);
    if (address == nullptr) return false;
    // A private connection for the probe, so that a bus that accepts the connection but never
    // answers costs one bounded wait and leaves nothing behind.
    std::unique_ptr<GDBusConnection, ObjectUnref> bus;
    {
        const Deadline deadline(kBusProbeTimeout);
        raw_error = nullptr;
        // Only authentication here: GIO's own greeting of the bus would wait without a limit.
        bus.reset(g_dbus_connection_new_for_address_sync(
            address, G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr, deadline.cancellable(),
            &raw_error));
        error.reset(raw_error);
    }
    g_free(address);
    if (!bus) return false;
    const std::string name(kServiceName);
    const bool answers = greet_bus(bus.get()) && (call_bool(bus.get(), "NameHasOwner",
                                                            g_variant_new("(s)", name.c_str())) ||
                                                  service_activatable(bus.get()));
    // Letting go of the only reference closes the connection and stops its worker. Closing it
    // first would leave the close's completion waiting in the default main context, which no
    // thread here runs: each probe (one per visit to the accounts page) kept its connection,
    // its worker and about 8 KiB for good.
    bus.reset();
    if (!answers) return false;

    // libsecret talks over the shared connection, which would otherwise end the whole process
    // when the bus goes away.
    raw_error = nullptr;
    std::unique_ptr<GDBusConnection, ObjectUnref> shared(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
    error.reset(raw_error);
    if (!shared) return false;
    g_dbus_connection_set_exit_on_close(shared.get(), FALSE);
    return true;
}

// The only cancellable a call is given is its deadline's: a cancelled call is one the service
// took and did not answer in time, as is one the bus gave up waiting for.
bool went_unanswered(const ErrorPtr& error) {
    return g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
           g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
           g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
           g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
           g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT);
}

std::string error_text(const ErrorPtr& error) {
    return error ? std::string(error->message) : std::string("no answer");
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Hex text in and out of wiping storage, one character at a time, so that no plain buffer ever
// holds the key.
mirn::secret::SecretString to_hex(const mirn::secret::SecretString& key) {
    static constexpr char kDigits[] = "0123456789abcdef";
    mirn::secret::SecretString hex;
    hex.reserve(key.size() * 2);
    for (const char c : key.view()) {
        const auto byte = static_cast<unsigned char>(c);
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0f]);
    }
    return hex;
}

std::optional<mirn::secret::SecretString> from_hex(std::string_view hex) {
    if (hex.size() != kVaultKeySize * 2) return std::nullopt;
    mirn::secret::SecretString key;
    key.reserve(kVaultKeySize);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hex_value(hex[i]);
        const int low = hex_value(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        key.push_back(static_cast<char>((high << 4) | low));
    }
    return key;
}

}  // namespace

SecretServiceKey::SecretServiceKey(std::filesystem::path vault_dir)
    : vault_attribute_(vault_folder_identity(vault_dir)),
      key_lock_path_(local_key_path(vault_dir)) {}

bool SecretServiceKey::available() {
    if (!available_) available_ = secret_service_answers();
    return *available_;
}

std::expected<std::optional<mirn::secret::SecretString>, std::string> SecretServiceKey::load_key() {
    if (!available()) return std::unexpected(std::string("no desktop Secret Service is available"));
    GError* raw_error = nullptr;
    gchar* hex = nullptr;
    {
        // An unlock prompt or a stuck service must not hold the caller's worker for long.
        const Deadline deadline(service_call_limit());
        hex = secret_password_lookup_nonpageable_sync(vault_key_schema(), deadline.cancellable(),
                                                      &raw_error, "vault", vault_attribute_.c_str(),
                                                      nullptr);
    }
    ErrorPtr error(raw_error);
    unanswered_ = error && went_unanswered(error);
    if (unanswered_) {
        return std::unexpected(
            std::string("the Secret Service that keeps the vault key did not answer"));
    }
    if (error) {
        return std::unexpected(
            fmt::format("the Secret Service could not look up the vault key: {}", error->message));
    }
    if (hex == nullptr) {
        // The look-up unlocks what it can through the service's own prompt; a key it still
        // finds no secret for sits in a keyring that stayed locked, and is not missing.
        if (locked_item_exists()) {
            return std::unexpected(std::string(
                "the desktop keyring that keeps the vault key is locked and was not unlocked"));
        }
        return std::nullopt;
    }
    std::optional<mirn::secret::SecretString> key = from_hex(hex);
    secret_password_free(hex);
    if (!key) {
        return std::unexpected(std::string("the Secret Service holds a damaged vault key"));
    }
    return key;
}

bool SecretServiceKey::locked_item_exists() const {
    GError* raw_error = nullptr;
    GList* items = nullptr;
    {
        const Deadline deadline(service_call_limit());
        items = secret_password_search_sync(vault_key_schema(), SECRET_SEARCH_NONE,
                                            deadline.cancellable(), &raw_error, "vault",
                                            vault_attribute_.c_str(), nullptr);
    }
    const ErrorPtr error(raw_error);
    const bool found = items != nullptr;
    g_list_free_full(items, g_object_unref);
    return found;
}

std::expected<mirn::secret::SecretString, std::string> SecretServiceKey::store_new_key(
    const mirn::secret::SecretString& key) {
    if (!available()) return std::unexpected(std::string("no desktop Secret Service is available"));
    // Look-up and store are two calls: two programs creating the same vault's key take turns,
    // and each seals with the key that is stored afterwards, never with one it overwrote.
    auto lock = mirn::file_lock::FileLock::acquire(
        mirn::file_lock::FileLock::beside(key_lock_path_), "the credential vault's key");
    if (!lock) return std::unexpected(lock.error());
    auto existing = load_key();
    if (!existing) return std::unexpected(existing.error());
    if (existing->has_value()) return std::move(**existing);
    const mirn::secret::SecretString hex = to_hex(key);
    GError* raw_error = nullptr;
    gboolean stored = FALSE;
    {
        const Deadline deadline(service_call_limit());
        stored = secret_password_store_sync(vault_key_schema(), SECRET_COLLECTION_DEFAULT,
                                            kItemLabel, hex.data(), deadline.cancellable(),
                                            &raw_error, "vault", vault_attribute_.c_str(), nullptr);
    }
    ErrorPtr error(raw_error);
    if (!stored) {
        return std::unexpected(
            fmt::format("the Secret Service could not store the vault key: {}", error_text(error)));
    }
    auto read_back = load_key();
    if (!read_back) return std::unexpected(read_back.error());
    if (!read_back->has_value()) {
        return std::unexpected(
            std::string("the Secret Service did not keep the vault key it was given"));
    }
    return std::move(**read_back);
}

}  // namespace mirn::account_store
