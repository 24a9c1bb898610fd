/*
 * Tests the two vault key providers: LocalKeyFile, which keeps the key in an owner-only file and
 * never replaces a stored key, and SecretServiceKey, which must report itself unavailable and
 * refuse work when no session bus can be reached. SecretVault::open_with takes a list of
 * providers. The tests show that a vault saved through a key file reopens readable and is
 * unreadable once that file is gone, and that default_key_providers falls back to the key file.
 * EnvVar saves an environment variable, sets or unsets it for one case, and restores it on
 * destruction.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "accounts/local_key_file.hpp"
#include "accounts/secret_service_key.hpp"
#include "accounts/secret_vault.hpp"
#include "support/accounts_testing.hpp"

namespace accounts {
namespace {

using mirn::secret::SecretString;
using testing::TempDir;

// Each key is exactly vault_key_size bytes of one character, so keys made with different fills are
// told apart by their bytes.
SecretString key_of(char fill) { return SecretString(std::string(vault_key_size, fill)); }

TEST(LocalKeyFile, CreatesAnOwnerOnlyKeyOnceAndNeverReplacesIt) {
    TempDir dir;
    LocalKeyFile keys(dir.path() / "nested" / "vault.key");
    // A missing key file is success with no key (nullopt), not an error, even though the nested
    // parent folder does not exist yet.
    ASSERT_EQ(keys.load_key().value(), std::nullopt);

    const auto stored = keys.store_new_key(key_of('a'));
    ASSERT_TRUE(stored.has_value()) << stored.error();
    EXPECT_EQ(stored->view(), key_of('a').view());
    // The key file gets 0600 and the parent folder created for it gets 0700.
    EXPECT_EQ(testing::file_mode(keys.path()), 0600);
    EXPECT_EQ(testing::file_mode(keys.path().parent_path()), 0700);

    // A second key is refused in favour of the one a vault may already depend on.
    const auto again = keys.store_new_key(key_of('b'));
    // A second store still succeeds but returns the key already on disk, and the file's bytes stay
    // those of the first key.
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->view(), key_of('a').view());
    EXPECT_EQ(keys.load_key().value()->view(), key_of('a').view());
    EXPECT_EQ(testing::read_bytes(keys.path()), std::string(vault_key_size, 'a'));
}

TEST(LocalKeyFile, AFileThatHoldsNoKeyIsAnError) {
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"empty", ""},
        {"short", std::string(vault_key_size - 1, 'x')},
        {"long", std::string(vault_key_size + 1, 'x')},
    };
    // An empty file, or one a byte shorter or longer than a key, fails both load and store. The
    // file's content is left exactly as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        testing::write_bytes(dir.path() / "vault.key", c.content);
        LocalKeyFile keys(dir.path() / "vault.key");
        EXPECT_FALSE(keys.load_key().has_value());
        EXPECT_FALSE(keys.store_new_key(key_of('a')).has_value());
        EXPECT_EQ(testing::read_bytes(dir.path() / "vault.key"), c.content);
    }
}

TEST(LocalKeyFile, ServesARealVaultAcrossReopening) {
    TempDir dir;
    // Providers are held as unique_ptrs, so each open gets a freshly built list.
    const auto only_key_file = [](const std::filesystem::path& vault_dir) {
        KeyProviders providers;
        providers.push_back(std::make_unique<LocalKeyFile>(vault_dir / "vault.key"));
        return providers;
    };
    {
        // The inner block ends the first vault before the same folder is opened again.
        SecretVault vault = SecretVault::open_with(dir.path(), only_key_file(dir.path()));
        EXPECT_EQ(vault.key_source(), KeySource::local_key_file);
        vault.put(AccountId("a"), SecretString("pw"));
        ASSERT_TRUE(vault.try_save().has_value());
    }
    SecretVault reopened = SecretVault::open_with(dir.path(), only_key_file(dir.path()));
    ASSERT_TRUE(reopened.readable());
    EXPECT_EQ(reopened.get(AccountId("a"))->view(), "pw");

    // With the key file removed the saved vault cannot be read, and opening reports this through
    // readable() rather than failing.
    std::filesystem::remove(dir.path() / "vault.key");
    EXPECT_FALSE(SecretVault::open_with(dir.path(), only_key_file(dir.path())).readable());
}

// Restores an environment variable when the test ends.
class EnvVar {
  public:
    // The old value is saved before anything changes, and a null value means the variable is
    // removed for the case.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvVar() {
        // A variable that did not exist before is removed again rather than left set to an empty
        // value.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the object. String literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SecretServiceKey, WithoutASessionBusItIsUnavailableAndRefusesCleanly) {
    struct Case {
        const char* name;
        const char* bus_address;
    };
    TempDir runtime_dir;
    // A socket path inside an empty temporary folder, which no process listens on.
    const std::string dead_socket = "unix:path=" + (runtime_dir.path() / "no-bus").string();
    const Case cases[] = {
        {"no bus configured", nullptr},
        {"bus address that nothing listens on", dead_socket.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvVar bus("DBUS_SESSION_BUS_ADDRESS", c.bus_address);
        // The runtime folder points at the same empty folder and DISPLAY is unset, so the
        // environment offers no other route to a session bus. Each EnvVar is restored at the end
        // of its loop pass.
        EnvVar runtime("XDG_RUNTIME_DIR", runtime_dir.path().c_str());
        EnvVar display("DISPLAY", nullptr);
        TempDir dir;
        SecretServiceKey keys(dir.path());
        EXPECT_FALSE(keys.available());
        EXPECT_FALSE(keys.load_key().has_value());
        EXPECT_FALSE(keys.store_new_key(key_of('a')).has_value());

        // The default providers then fall back to the owner-only key file.
        SecretVault vault = SecretVault::open_with(dir.path(), default_key_providers(dir.path()));
        EXPECT_EQ(vault.key_source(), KeySource::local_key_file);
        vault.put(AccountId("a"), SecretString("pw"));
        ASSERT_TRUE(vault.try_save().has_value());
        // The fallback key file is created with the same owner-only mode as when it is used
        // directly.
        EXPECT_EQ(testing::file_mode(dir.path() / "vault.key"), 0600);
    }
}

}  // namespace
}  // namespace accounts
