/*
 * Tests the places that keep the vault key: an owner-only key file, and a desktop Secret Service
 * reached over a session bus. Each test sets up its own bus by pointing DBUS_SESSION_BUS_ADDRESS
 * at a private dbus-daemon, a mock bus or a keyring daemon. PrivateBus starts the daemon and reads
 * back its address, and the tests skip when it cannot start. Key providers are handed to
 * SecretVault::open_with as a list, or chosen by open_in and default_key_providers. The tests then
 * check which KeySource the vault reports, what lands on disk and in the keyring, and that an
 * unreadable vault's file stays byte for byte as it was.
 */
#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "account_store/local_key_file.hpp"
#include "account_store/paths.hpp"
#include "account_store/secret_service_key.hpp"
#include "account_store/secret_vault.hpp"
#include "bounded_command/program_lookup.hpp"
#include "bounded_command/spawn.hpp"
#include "log/capture.hpp"
#include "shared/bus_config.hpp"
#include "shared/keyring_daemon.hpp"
#include "shared/mock_system_bus.hpp"
#include "support/accounts_testing.hpp"

namespace mirn::account_store {
namespace {

using mirn::secret::SecretString;
using testing::TempDir;

// Builds a key of exactly kVaultKeySize bytes, all `fill`, so keys made with different letters can
// be told apart in the checks below.
SecretString filled_key(char fill) { return SecretString(std::string(kVaultKeySize, fill)); }

// The key sits two levels under a folder that does not exist yet, so the test also covers creating
// `nested` with mode 0700; before any store, load_key succeeds with an empty optional rather than
// an error.
TEST(LocalKeyFile, CreatesAnOwnerOnlyKeyOnceAndNeverReplacesIt) {
    TempDir dir;
    LocalKeyFile keys(dir.path() / "nested" / "vault.key");
    ASSERT_EQ(keys.load_key().value(), std::nullopt);

    const auto stored = keys.store_new_key(filled_key('a'));
    ASSERT_TRUE(stored.has_value()) << stored.error();
    EXPECT_EQ(stored->view(), filled_key('a').view());
    EXPECT_EQ(testing::file_mode(keys.path()), 0600);
    EXPECT_EQ(testing::file_mode(keys.path().parent_path()), 0700);

    // A second key is refused in favour of the one a vault may already depend on.
    const auto again = keys.store_new_key(filled_key('b'));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->view(), filled_key('a').view());
    EXPECT_EQ(keys.load_key().value()->view(), filled_key('a').view());
    // Reading the raw file shows the key is written as its bare bytes, kVaultKeySize of them with
    // nothing added.
    EXPECT_EQ(testing::read_bytes(keys.path()), std::string(kVaultKeySize, 'a'));
}

TEST(LocalKeyFile, AFileThatHoldsNoKeyIsAnError) {
    struct Case {
        const char* name;
        std::string content;
    };
    // Zero bytes, one under and one over kVaultKeySize must all be refused; a file of the wrong
    // size is not taken as missing, so store_new_key refuses too instead of writing over it, and
    // the content is left alone.
    const Case cases[] = {
        {"empty", ""},
        {"short", std::string(kVaultKeySize - 1, 'x')},
        {"long", std::string(kVaultKeySize + 1, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        testing::write_bytes(dir.path() / "vault.key", c.content);
        LocalKeyFile keys(dir.path() / "vault.key");
        EXPECT_FALSE(keys.load_key().has_value());
        EXPECT_FALSE(keys.store_new_key(filled_key('a')).has_value());
        EXPECT_EQ(testing::read_bytes(dir.path() / "vault.key"), c.content);
    }
}

TEST(LocalKeyFile, ServesARealVaultAcrossReopening) {
    TempDir dir;
    // Each open takes its providers as unique_ptrs, so the lambda builds a fresh list naming only
    // the key file in the vault folder.
    const auto only_key_file = [](const std::filesystem::path& vault_dir) {
        KeyProviders providers;
        providers.push_back(std::make_unique<LocalKeyFile>(vault_dir / "vault.key"));
        return providers;
    };
    {
        SecretVault vault = SecretVault::open_with(dir.path(), only_key_file(dir.path()));
        EXPECT_EQ(vault.key_source(), KeySource::local_key_file);
        vault.put(AccountId("a"), SecretString("pw"));
        ASSERT_TRUE(vault.try_save().has_value());
    }
    SecretVault reopened = SecretVault::open_with(dir.path(), only_key_file(dir.path()));
    ASSERT_TRUE(reopened.readable());
    EXPECT_EQ(reopened.get(AccountId("a"))->view(), "pw");

    // With the key file gone the only provider has nothing to give, so the vault opens unreadable.
    std::filesystem::remove(dir.path() / "vault.key");
    EXPECT_FALSE(SecretVault::open_with(dir.path(), only_key_file(dir.path())).readable());
}

// Lets every call through and answers it.
const std::string kAnsweringPolicy = mirn::testing::BusConfig{}.policy;

// A session bus of the test's own, with no services to activate, so that no Secret Service can
// answer on it whatever the machine has installed. `policy` decides what the bus lets through.
class PrivateBus {
  public:
    // Any failure on the way (writing the config, making the pipe, finding or starting
    // dbus-daemon, reading its output) leaves address_ empty, which is the tests' signal to skip.
    PrivateBus(const std::filesystem::path& dir, std::string_view policy) {
        const auto config = dir / "bus.conf";
        std::filesystem::create_directories(dir / "services");
        mirn::testing::BusConfig settings;
        settings.listen = "unix:path=" + (dir / "bus").string();
        settings.service_dirs = {dir / "services"};
        settings.policy = policy;
        if (!mirn::testing::write_bus_config(config, settings)) return;
        int out[2];
        // O_CLOEXEC keeps the pipe's descriptors from being inherited by other programs this
        // process starts.
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        // --nofork keeps the daemon as the spawned process itself, so pid_ is the one to signal
        // and reap; --print-address=1 writes the address to the pipe given as its stdout.
        const mirn::bounded_command::Command command{
            "dbus-daemon", {"--config-file=" + config.string(), "--nofork", "--print-address=1"}};
        auto program = mirn::bounded_command::find_program_on_path(command.program);
        if (program) {
            auto pid = mirn::bounded_command::spawn_process(
                *program, command,
                {mirn::bounded_command::kDevNull, out[1], mirn::bounded_command::kInherited});
            if (pid) pid_ = *pid;
        }
        ::close(out[1]);
        // The daemon prints its address once it listens.
        char buffer[512];
        // The parent's write end is closed first, so if the daemon exits without printing, read
        // sees end of file instead of blocking forever.
        const ssize_t got = pid_ > 0 ? ::read(out[0], buffer, sizeof buffer - 1) : -1;
        ::close(out[0]);
        // The address is printed followed by a newline, which `got - 1` drops before it is stored.
        if (got > 0) address_ = std::string(buffer, static_cast<std::size_t>(got - 1));
    }
    // SIGTERM stops the daemon and waitpid reaps it, so no bus outlives the test or stays behind
    // as a zombie.
    ~PrivateBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    const std::string& address() const { return address_; }

  private:
    // Stays -1 until spawn succeeds; both the read and the destructor check for a positive pid.
    pid_t pid_ = -1;
    std::string address_;
};

// Both a bus that answers and one whose replies are dropped must report no Secret Service, with
// the same error text from load_key.
TEST(SecretServiceKey, OnABusWithoutASecretServiceItIsUnavailable) {
    struct Case {
        const char* name;
        std::string policy;
    };
    const Case cases[] = {
        {"bus that answers", kAnsweringPolicy},
        // Replies are dropped, so every call would wait for the bus's full timeout.
        {"bus that never answers", R"(<allow send_destination="*"/><allow own="*"/>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PrivateBus bus(dir.path(), c.policy);
        // GTEST_SKIP leaves the whole test body, so the remaining cases are skipped along with
        // this one.
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon could not be started";
        testing::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
        SecretServiceKey keys(dir.path());
        EXPECT_FALSE(keys.available());
        const auto loaded = keys.load_key();
        ASSERT_FALSE(loaded.has_value());
        EXPECT_EQ(loaded.error(), "no desktop Secret Service is available");
    }
}

// Each page that opens the vault asks again, and an ask leaves nothing behind. Closing the
// probe's connection before letting it go left the news of its closing waiting in the default
// main context, which no thread of the program runs: the connection and its worker stayed for
// good, about 8 KiB each visit to the accounts page.
TEST(SecretServiceKey, AskingLeavesNothingWaitingInTheDefaultMainContext) {
    TempDir dir;
    PrivateBus bus(dir.path(), kAnsweringPolicy);
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon could not be started";
    testing::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    // Drains whatever the default main context already held, so the final check sees only what the
    // three asks left.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // Each temporary SecretServiceKey asks once and is destroyed at the end of its statement; none
    // finds a service on this bus.
    for (int ask = 0; ask < 3; ++ask) EXPECT_FALSE(SecretServiceKey(dir.path()).available());
    EXPECT_FALSE(g_main_context_pending(nullptr));
}

TEST(SecretServiceKey, ANameOwnerOnTheBusCountsAsASecretService) {
    TempDir dir;
    PrivateBus bus(dir.path(), kAnsweringPolicy);
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon could not be started";
    testing::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    // Another client takes the service's name, as a keyring daemon would.
    GDBusConnection* owner = g_dbus_connection_new_for_address_sync(
        bus.address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    // RequestName with flags 0 asks for org.freedesktop.secrets outright, with a 1000 ms limit;
    // the test only needs the name owned, not any object served under it.
    GVariant* reply = g_dbus_connection_call_sync(
        owner, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 0U), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);

    // The owner exports no objects, so available() must be judged from the name having an owner.
    EXPECT_TRUE(SecretServiceKey(dir.path()).available());
    // Closing and unreffing after the check releases the connection and its name before the bus
    // stops at the end of scope.
    g_dbus_connection_close_sync(owner, nullptr, nullptr);
    g_object_unref(owner);
}

// A Secret Service that holds its name and answers nothing (hung, or behind a prompt nobody
// sees) keeps the vault's key as it was: the vault is out of reach, not damaged, and says so.
TEST(SecretServiceKey, AServiceThatNeverAnswersLeavesTheVaultUnansweredNotDamaged) {
    TempDir dir;
    const auto vault_dir = vault_dir_in(dir.path());
    {
        // Sealed under a key the Secret Service kept.
        auto shelf = std::make_shared<testing::KeyShelf>();
        KeyProviders keeper;
        // MemoryKeyProvider stands as a Secret Service keeping the key on a shared shelf, so the
        // saved vault names secret_service as its key's place.
        keeper.push_back(std::make_unique<testing::MemoryKeyProvider>(KeySource::secret_service, shelf));
        SecretVault vault = SecretVault::open_with(dir.path(), std::move(keeper));
        vault.put(AccountId("mail"), SecretString("mail password"));
        ASSERT_TRUE(vault.try_save().has_value());
    }
    // The bytes as saved, compared at the end to show nothing was rewritten.
    const auto before = testing::read_bytes(vault_dir / kVaultFileName);
    mirn::testing::MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    const std::string hostile = std::string(MIRN_TEST_FIXTURES) + "/os_actions/hostile_service.py";
    // The fixture script claims org.freedesktop.secrets on the mock bus with the arguments
    // "secrets" and "silent"; the test stops if it cannot start.
    ASSERT_TRUE(bus.start_service({"/usr/bin/python3", {hostile, "secrets", "silent"}},
                                  "org.freedesktop.secrets"))
        << bus.error();
    testing::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    TempDir state;
    // Any key file the default providers might fall back to goes under this temporary state folder
    // instead of the user's own.
    testing::ScopedEnv state_home("XDG_STATE_HOME", state.path().c_str());

    SecretVault vault = SecretVault::open_with(dir.path(), default_key_providers(dir.path()));
    EXPECT_FALSE(vault.readable());
    // key_keeper_silent tells this case apart from a missing or locked keyring, and the reason
    // text says which.
    EXPECT_TRUE(vault.key_keeper_silent());
    EXPECT_EQ(vault.unreadable_reason().value_or(""),
              "the Secret Service that keeps the vault key did not answer");
    EXPECT_FALSE(vault.try_save().has_value());
    EXPECT_EQ(testing::read_bytes(vault_dir / kVaultFileName), before);
}

TEST(SecretServiceKey, WithoutASessionBusItIsUnavailableAndRefusesCleanly) {
    struct Case {
        const char* name;
        const char* bus_address;
    };
    TempDir runtime_dir;
    // A socket path in an empty folder, so connecting fails at once rather than reaching any bus.
    const std::string dead_socket = "unix:path=" + (runtime_dir.path() / "no-bus").string();
    const Case cases[] = {
        {"no bus configured", nullptr},
        {"bus address that nothing listens on", dead_socket.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null value unsets the variable for the first case.
        testing::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", c.bus_address);
        testing::ScopedEnv runtime("XDG_RUNTIME_DIR", runtime_dir.path().c_str());
        // With no bus address, GIO may find a session bus through XDG_RUNTIME_DIR/bus or
        // autolaunch one through DISPLAY; pointing the first at an empty folder and unsetting the
        // second shuts both ways.
        testing::ScopedEnv display("DISPLAY", nullptr);
        TempDir dir;
        TempDir state;
        testing::ScopedEnv state_home("XDG_STATE_HOME", state.path().c_str());
        SecretServiceKey keys(dir.path());
        EXPECT_FALSE(keys.available());
        EXPECT_FALSE(keys.load_key().has_value());
        // store_new_key refuses too, so no caller can believe a key was kept.
        EXPECT_FALSE(keys.store_new_key(filled_key('a')).has_value());

        // The default providers then fall back to the owner-only key file.
        SecretVault vault = SecretVault::open_with(dir.path(), default_key_providers(dir.path()));
        EXPECT_EQ(vault.key_source(), KeySource::local_key_file);
        vault.put(AccountId("a"), SecretString("pw"));
        ASSERT_TRUE(vault.try_save().has_value());
        EXPECT_EQ(testing::file_mode(local_key_path(dir.path())), 0600);
        // The key file lands under XDG_STATE_HOME, not next to the vault in `dir`.
        EXPECT_TRUE(local_key_path(dir.path()).string().starts_with(state.path().string()));
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "vault.key"));
    }
}

// A real keyring daemon on a bus of the test's own, and the vault of an accounts folder of the
// test's own. Each test runs in its own process, so the process's one session connection never
// outlives its bus.
class RealKeyring : public ::testing::Test {
  protected:
    using Login = mirn::testing::KeyringDaemon::Login;

    // Skips the test where the daemon is not installed and fails it where it does not serve the
    // bus: the test goes on only when `ready()`.
    void start_keyring(Login login = Login::unlocked) {
        // ASSERT_* and GTEST_SKIP return only from this helper, not from the test, which is why
        // callers check ready() right after.
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon could not be started";
        // The daemon keeps its state under the test folder and serves this fixture's private bus;
        // `login` picks the state its collections start in, as the parameterised tests show.
        keyring.emplace(dir.path() / "keyring", bus.address(), login);
        if (!keyring->installed()) GTEST_SKIP() << keyring->error();
        ASSERT_TRUE(keyring->running()) << keyring->error();
    }
    bool ready() const { return keyring && keyring->running(); }
    std::size_t vault_keys_in_keyring() {
        // Counts only items tagged with the vault key's schema, so other items in the keyring do
        // not count.
        return keyring->count_items({{"xdg:schema", mirn::testing::kVaultKeySchema}});
    }
    // local_key_path is derived from the vault folder and XDG_STATE_HOME, which here points into
    // this test's folder.
    bool key_file_exists() const { return std::filesystem::exists(local_key_path(vault_dir)); }

    TempDir dir;
    // Members are built in declaration order, so dir exists before the bus starts under it, and
    // the bus's address is known before ScopedEnv exports it.
    PrivateBus bus{dir.path(), kAnsweringPolicy};
    testing::ScopedEnv address{"DBUS_SESSION_BUS_ADDRESS", bus.address().c_str()};
    testing::ScopedEnv state_home{"XDG_STATE_HOME", (dir.path() / "state").c_str()};
    std::filesystem::path accounts_dir = dir.path() / "accounts";
    std::filesystem::path vault_dir = vault_dir_in(accounts_dir);
    // Empty until start_keyring, so a test can first act with no keyring at all.
    std::optional<mirn::testing::KeyringDaemon> keyring;
};

TEST_F(RealKeyring, PasswordsAreSealedUnderAKeyTheDefaultCollectionKeepsAndNeverInAFile) {
    start_keyring();
    if (!ready()) return;
    {
        // open_in finds the keyring daemon on the private bus, so the vault reports
        // secret_service.
        SecretVault vault = SecretVault::open_in(accounts_dir);
        EXPECT_EQ(vault.key_source(), KeySource::secret_service);
        vault.put(AccountId("mail"), SecretString("mail password"));
        vault.put(AccountId("dav"), SecretString("dav password"));
        const auto saved = vault.try_save();
        ASSERT_TRUE(saved.has_value()) << saved.error();
    }
    EXPECT_FALSE(key_file_exists());
    // Exactly one key item for the vault, whatever the number of accounts.
    EXPECT_EQ(vault_keys_in_keyring(), 1U);

    {
        SecretVault vault = SecretVault::open_in(accounts_dir);
        ASSERT_TRUE(vault.readable()) << vault.unreadable_reason().value_or("");
        EXPECT_EQ(vault.key_source(), KeySource::secret_service);
        EXPECT_EQ(vault.get(AccountId("mail"))->view(), "mail password");
        // Removing an account takes its password with it; the vault's one key stays.
        EXPECT_TRUE(vault.remove(AccountId("mail")));
        ASSERT_TRUE(vault.try_save().has_value());
    }
    SecretVault reopened = SecretVault::open_in(accounts_dir);
    ASSERT_TRUE(reopened.readable());
    EXPECT_FALSE(reopened.get(AccountId("mail")).has_value());
    EXPECT_EQ(reopened.get(AccountId("dav"))->view(), "dav password");
    // Still one item after a removal and a second save: the key is reused, not stored again.
    EXPECT_EQ(vault_keys_in_keyring(), 1U);
    EXPECT_FALSE(key_file_exists());
}

TEST_F(RealKeyring, AKeyFileMadeWhileNoKeyringRanMovesIntoOneThatKeepsKeys) {
    {
        // No keyring runs yet, so the first vault takes the key file.
        SecretVault vault = SecretVault::open_in(accounts_dir);
        EXPECT_EQ(vault.key_source(), KeySource::local_key_file);
        vault.put(AccountId("mail"), SecretString("mail password"));
        ASSERT_TRUE(vault.try_save().has_value());
    }
    ASSERT_TRUE(key_file_exists());
    start_keyring();
    if (!ready()) return;
    {
        SecretVault vault = SecretVault::open_in(accounts_dir);
        // The bool tells whether a key was moved; it is true here since the keyring now answers,
        // and the key file is gone afterwards.
        const auto moved = vault.move_key_to_preferred_place();
        ASSERT_TRUE(moved.has_value()) << moved.error();
        EXPECT_TRUE(*moved);
    }
    EXPECT_FALSE(key_file_exists());
    EXPECT_EQ(vault_keys_in_keyring(), 1U);
    SecretVault reopened = SecretVault::open_in(accounts_dir);
    // The reopened vault still deciphers the old secret from the keyring, so the existing key was
    // moved rather than a new one made.
    EXPECT_EQ(reopened.key_source(), KeySource::secret_service);
    EXPECT_EQ(reopened.get(AccountId("mail"))->view(), "mail password");
}

TEST_F(RealKeyring, AKeyInALockedCollectionIsLockedAwayNotGone) {
    start_keyring();
    if (!ready()) return;
    {
        SecretVault vault = SecretVault::open_in(accounts_dir);
        vault.put(AccountId("mail"), SecretString("mail password"));
        ASSERT_TRUE(vault.try_save().has_value());
    }
    const auto before = testing::read_bytes(vault_dir / kVaultFileName);
    // Locking after the save leaves the key item in place but out of reach.
    ASSERT_TRUE(keyring->lock_default_collection());

    // The unlock prompt cannot be shown: the vault opens unreadable, says why, and keeps its file.
    SecretVault vault = SecretVault::open_in(accounts_dir);
    EXPECT_FALSE(vault.readable());
    EXPECT_EQ(vault.unreadable_reason().value_or(""),
              "the desktop keyring that keeps the vault key is locked and was not unlocked");
    vault.put(AccountId("dav"), SecretString("dav password"));
    // Even after a put, saving is refused while the key is locked away.
    EXPECT_FALSE(vault.try_save().has_value());
    EXPECT_EQ(testing::read_bytes(vault_dir / kVaultFileName), before);
    // The vault does not fall back to a new key file while its key sits locked in the keyring.
    EXPECT_FALSE(key_file_exists());
}

// A keyring that answers but cannot keep a new key, since the prompt it needs cannot be shown.
struct Refusal {
    const char* name;
    mirn::testing::KeyringDaemon::Login login;
    bool lock;

    // PrintTo lets gtest show a parameter by its name in failure output.
    friend void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }
};

// Each parameter starts a keyring in a state that cannot accept a new key.
class KeyringThatCannotStore : public RealKeyring, public ::testing::WithParamInterface<Refusal> {};

TEST_P(KeyringThatCannotStore, TheKeyGoesToTheKeyFileWithinTheCallsTimeLimit) {
    start_keyring(GetParam().login);
    if (!ready()) return;
    if (GetParam().lock) {
        ASSERT_TRUE(keyring->lock_default_collection());
    }
    mirn::log::CaptureForTesting log;
    // Timing starts before open, so opening and the save that falls back are both counted.
    const auto began = std::chrono::steady_clock::now();
    {
        SecretVault vault = SecretVault::open_in(accounts_dir);
        // Opening still picks the Secret Service; only the save, finding it cannot store, moves
        // the key to the file, and key_source changes after it.
        EXPECT_EQ(vault.key_source(), KeySource::secret_service);
        vault.put(AccountId("mail"), SecretString("mail password"));
        const auto saved = vault.try_save();
        ASSERT_TRUE(saved.has_value()) << saved.error();
        EXPECT_EQ(vault.key_source(), KeySource::local_key_file);
    }
    // Each call to the service is limited to one second; a prompt is never waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    EXPECT_TRUE(key_file_exists());
    EXPECT_EQ(testing::file_mode(local_key_path(vault_dir)), 0600);
    // The failed store left no key item behind.
    EXPECT_EQ(vault_keys_in_keyring(), 0U);
    EXPECT_TRUE(log.mentions("the Secret Service could not store the vault key"))
        << GetParam().name;

    SecretVault reopened = SecretVault::open_in(accounts_dir);
    // The fallback sticks: reopening goes back to the key file.
    EXPECT_EQ(reopened.key_source(), KeySource::local_key_file);
    EXPECT_EQ(reopened.get(AccountId("mail"))->view(), "mail password");
}

// The name generator turns each Refusal's name into the test's suffix, giving names such as
// Keyrings/KeyringThatCannotStore/TheKeyGoesToTheKeyFileWithinTheCallsTimeLimit/locked.
INSTANTIATE_TEST_SUITE_P(
    Keyrings, KeyringThatCannotStore,
    ::testing::Values(Refusal{"locked", mirn::testing::KeyringDaemon::Login::unlocked, true},
                      Refusal{"no_default_collection", mirn::testing::KeyringDaemon::Login::none,
                              false}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirn::account_store
