#pragma once

// A real desktop keyring for tests: gnome-keyring-daemon with only its secrets component, on a
// bus of the test's own, keeping its keyrings under a folder of the test's own. No prompt can
// ever be shown on such a bus, as on a session with no display.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace mirn::testing {

class KeyringDaemon {
  public:
    enum class Login : bool {
        unlocked,  // the "login" keyring is made, the default collection, and unlocked with a
                   // test password fed on the daemon's standard input, as a session login does
        none,      // no keyring at all: making the default collection needs a prompt
    };

    // Starts the daemon on the bus at `bus_address` with HOME and the XDG folders under `home`.
    KeyringDaemon(const std::filesystem::path& home, const std::string& bus_address,
                  Login login = Login::unlocked);
    KeyringDaemon(const KeyringDaemon&) = delete;
    KeyringDaemon& operator=(const KeyringDaemon&) = delete;
    ~KeyringDaemon();

    // Whether the daemon is serving the Secret Service on the bus.
    bool running() const { return error_.empty(); }
    // Why it is not; a test skips only when `installed()` is false.
    const std::string& error() const { return error_; }
    bool installed() const { return installed_; }

    // Locks the default collection, as a session's screen lock or idle timeout does.
    bool lock_default_collection();
    // How many items, locked or not, have all of `attributes` among theirs.
    std::size_t count_items(const std::map<std::string, std::string>& attributes);
    // Where the daemon keeps its keyrings on disk.
    std::filesystem::path keyrings_dir() const { return home_ / "data" / "keyrings"; }

  private:
    std::filesystem::path home_;
    pid_t pid_ = -1;
    GDBusConnection* bus_ = nullptr;
    bool installed_ = true;
    std::string error_;
};

// The schema name under which the program keeps a vault's key.
inline constexpr const char* kVaultKeySchema = "io.mirn.settings.AccountVaultKey";

}  // namespace mirn::testing
