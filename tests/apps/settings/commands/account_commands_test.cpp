/*
 * Tests the account operations that OperationCommands serves under settings.account-operation: a
 * connection check ("Test") and a removal ("Remove"), each begun by start and answered by later
 * poll calls on the same invocation. The fixture writes an account store and a vault into a
 * temporary folder and points a FakeHost at that folder and at a GatedProber. The prober's answer
 * waits on a promise the test fulfils, so a test can hold a check open while it polls, cancels or
 * starts another, then release it and collect the outcome with poll_until_answer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <thread>

#include "account_store/paths.hpp"
#include "commands/operation_entries.hpp"
#include "fake_host.hpp"
#include "support/accounts_testing.hpp"
#include "support/silent_secret_service.hpp"

namespace settings {
namespace {

using mirn::actions::OperationKind;
using mirn::toolkit::PollOutcome;
using mirn::toolkit::StartOutcome;
using testing::FakeHost;
using testing::invocation;

// Answers once the test opens the gate; throws instead when told to, sending nothing.
class GatedProber final : public account_probe::AccountProber {
  public:
    // What every probe returns once the gate opens; a test sets it to std::unexpected to get a
    // failed check.
    account_probe::ProbeOutcome answer = "signed in";
    bool throws = false;
    // Atomic because the probe runs on the check's worker while the test reads it; mutable because
    // the probe is const.
    mutable std::atomic<int> calls = 0;
    std::promise<void> opened;
    // Shared from the promise's future, so one set_value on opened releases every probe waiting on
    // it; a promise can be fulfilled only once, so each test opens the gate at most once.
    std::shared_future<void> gate = opened.get_future().share();

    account_probe::ProbeOutcome probe_account_credentials(
        const ::mirn::account_store::Account&, const mirn::secret::SecretString&) const override {
        ++calls;
        // Blocks the worker until the test calls opened.set_value().
        gate.wait();
        // Throws with no answer; WorkerThatDiesWithoutAnsweringReadsAsCancelled expects this to be
        // polled as a cancel.
        if (throws) throw std::runtime_error("probe crashed");
        return answer;
    }
};

class AccountCommandsTest : public ::testing::Test {
  protected:
    ::mirn::account_store::testing::TempDir temp;
    ::mirn::account_store::testing::MemoryKeys keys;
    // Shared so that the host hands out the same prober the test configures and inspects.
    std::shared_ptr<GatedProber> prober = std::make_shared<GatedProber>();
    FakeHost host;
    // Declared after host, so host is already constructed when commands is built from it.
    OperationCommands commands{host};

    // Three accounts: m1 (email) with the credential "pw", nokey (caldav) with no credential, and
    // odd (exchange), whose type the removal refuses.
    void SetUp() override {
        host.accounts_dir = temp.path() / "accounts";
        host.prober = prober;
        ::mirn::account_store::AccountStore store;
        store.upsert(accounts::new_account(::mirn::account_store::AccountId("m1"),
                                           ::mirn::account_store::AccountTypeId("email")));
        store.upsert(accounts::new_account(::mirn::account_store::AccountId("nokey"),
                                           ::mirn::account_store::AccountTypeId("caldav")));
        store.upsert(accounts::new_account(::mirn::account_store::AccountId("odd"),
                                           ::mirn::account_store::AccountTypeId("exchange")));
        ASSERT_TRUE(accounts::save_account_store(host.accounts_dir, store).has_value());
        auto vault = accounts::open_secret_vault(host.accounts_dir);
        vault.put(::mirn::account_store::AccountId("m1"), mirn::secret::SecretString("pw"));
        ASSERT_TRUE(vault.try_save().has_value());
    }

    // Every start here is an Effect of settings.account-operation, with its invocation told apart
    // by n and an empty origin.
    StartOutcome start(std::uint8_t n, std::string_view payload) {
        return commands.start(invocation(n), OperationKind::Effect, "settings.account-operation",
                              payload, {});
    }

    // Polls until the check answers; the worker finishes within moments once its gate is open.
    std::optional<PollOutcome> poll_until_answer(std::uint8_t n) {
        // Up to 2000 non-cancelling polls 1 ms apart, at least about two seconds, before giving up
        // with nullopt.
        for (int i = 0; i < 2000; ++i) {
            if (auto answer = commands.poll(invocation(n), false, {})) return answer;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }
};

// An unknown id is refused by start itself and leaves no check running; a missing credential can
// only be refused later, from the worker's poll.
TEST_F(AccountCommandsTest, TestRefusals) {
    struct Case {
        const char* name;
        std::string_view payload;
        std::string message;
    } const cases[] = {
        {"unknown account", R"({"Test":{"id":"gone"}})", "account no longer exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(start(1, c.payload), StartOutcome::failed(c.message));
        EXPECT_FALSE(commands.account_check_running());
    }
    // Whether a credential is saved is known once the vault, read on the check's worker, says.
    ASSERT_EQ(start(2, R"({"Test":{"id":"nokey"}})"), StartOutcome::pending());
    EXPECT_EQ(poll_until_answer(2),
              PollOutcome::failed(invocation(2), "operation_failed",
                                  "this account has no saved credential; sign in again first"));
    EXPECT_FALSE(commands.account_check_running());
    // The missing credential ended the check before the prober was asked; with the gate never
    // opened, a probe would have blocked.
    EXPECT_TRUE(prober->calls == 0);
}

TEST_F(AccountCommandsTest, OneCheckAtATimeAndItsResultEndsIt) {
    // Starting a check also shows the external accounts section.
    ASSERT_EQ(start(1, R"({"Test":{"id":"m1"}})"), StartOutcome::pending());
    EXPECT_EQ(host.selected.back(), Section::ExternalAccounts);
    // While the first check waits at the gate, any further check is refused, whatever its
    // invocation.
    EXPECT_EQ(start(2, R"({"Test":{"id":"m1"}})"),
              StartOutcome::failed("an account connection check is already running"));
    // The gated check has no answer yet, so poll returns nullopt.
    EXPECT_EQ(commands.poll(invocation(1), false, {}), std::nullopt);

    prober->opened.set_value();
    EXPECT_EQ(poll_until_answer(1), PollOutcome::completed(invocation(1), "signed in"));
    EXPECT_FALSE(commands.account_check_running());
    // The delivered result frees the slot for a new check.
    EXPECT_EQ(start(3, R"({"Test":{"id":"m1"}})"), StartOutcome::pending());
    EXPECT_EQ(poll_until_answer(3), PollOutcome::completed(invocation(3), "signed in"));
}

TEST_F(AccountCommandsTest, FailedCheckCarriesItsCode) {
    // An error string from the prober comes back as a failure with the code
    // account_connection_failed and that string as its message.
    prober->answer = std::unexpected(std::string("the server refused the password"));
    prober->opened.set_value();
    ASSERT_EQ(start(1, R"({"Test":{"id":"m1"}})"), StartOutcome::pending());
    EXPECT_EQ(poll_until_answer(1), PollOutcome::failed(invocation(1), "account_connection_failed",
                                                        "the server refused the password"));
}

TEST_F(AccountCommandsTest, CancelEndsTheCheckAndLaterPollsGetNoAnswer) {
    // Without a shell, polls the commands do not answer themselves are not passed on to
    // default_poll.
    host.shell = false;
    ASSERT_EQ(start(1, R"({"Test":{"id":"m1"}})"), StartOutcome::pending());
    // A cancelling poll answers at once even though the worker still waits at the gate, and it
    // frees the check slot.
    EXPECT_EQ(commands.poll(invocation(1), true, {}),
              PollOutcome::cancelled(invocation(1), "connection check cancelled"));
    EXPECT_FALSE(commands.account_check_running());
    // The worker may now finish, but its answer is never delivered: the later poll gets nothing.
    prober->opened.set_value();
    EXPECT_EQ(commands.poll(invocation(1), false, {}), std::nullopt);
}

TEST_F(AccountCommandsTest, WorkerThatDiesWithoutAnsweringReadsAsCancelled) {
    // Gate open and throws set, so the probe throws on the worker as soon as the check starts.
    prober->throws = true;
    prober->opened.set_value();
    ASSERT_EQ(start(1, R"({"Test":{"id":"m1"}})"), StartOutcome::pending());
    EXPECT_EQ(poll_until_answer(1),
              PollOutcome::cancelled(invocation(1), "connection check cancelled"));
    EXPECT_FALSE(commands.account_check_running());
}

TEST_F(AccountCommandsTest, RemoveTakesTheAccountAwayAndRebuilds) {
    // A removal starts pending and completes with an empty message, after taking the account out
    // of the store and its credential out of the vault, then reloading the list once and
    // rebuilding the shell once.
    ASSERT_EQ(start(1, R"({"Remove":{"id":"m1"}})"), StartOutcome::pending());
    EXPECT_EQ(poll_until_answer(1), PollOutcome::completed(invocation(1), {}));
    EXPECT_EQ(
        accounts::load_account_store(host.accounts_dir).get(::mirn::account_store::AccountId("m1")),
        nullptr);
    EXPECT_FALSE(accounts::open_secret_vault(host.accounts_dir)
                     .get(::mirn::account_store::AccountId("m1"))
                     .has_value());
    EXPECT_EQ(host.reloads, 1);
    EXPECT_EQ(host.rebuilds, 1);
}

// With a Secret Service that takes the vault's calls and answers none, a check and a removal are
// taken at once and wait for it on workers: the thread that serves the action host never asks
// it, where each ask would hold the window. Once it answers, both end as they would have.
TEST_F(AccountCommandsTest, TheVaultIsAskedOffTheWindowsThread) {
    using mirn::account_store::testing::SilentSecretService;
    // Answering while the new vault is written, so its key goes to the service; silent afterwards,
    // so the next vault calls wait until it answers again.
    SilentSecretService keyring;
    keyring.set_mode(SilentSecretService::Mode::answering);
    // A new vault, its key kept by the service.
    std::filesystem::remove(::mirn::account_store::vault_dir_in(*host.accounts_dir) /
                            ::mirn::account_store::kVaultFileName);
    auto vault = accounts::open_secret_vault(host.accounts_dir);
    vault.put(::mirn::account_store::AccountId("m1"), mirn::secret::SecretString("pw"));
    vault.put(::mirn::account_store::AccountId("nokey"), mirn::secret::SecretString("pw2"));
    ASSERT_TRUE(vault.try_save().has_value());
    keyring.set_mode(SilentSecretService::Mode::silent);
    // Opened beforehand, so the check waits only on the service.
    prober->opened.set_value();

    // Both start pending while the service is silent, and a running check does not refuse a
    // removal.
    EXPECT_EQ(start(1, R"({"Test":{"id":"m1"}})"), StartOutcome::pending());
    EXPECT_EQ(start(2, R"({"Remove":{"id":"nokey"}})"), StartOutcome::pending());
    ASSERT_TRUE(keyring.holds_a_call());
    EXPECT_EQ(commands.poll(invocation(1), false, {}), std::nullopt);
    EXPECT_EQ(commands.poll(invocation(2), false, {}), std::nullopt);
    EXPECT_EQ(keyring.asked_on_window(), 0);
    // No rebuild while the removal still waits on the vault.
    EXPECT_EQ(host.rebuilds, 0);

    keyring.set_mode(SilentSecretService::Mode::answering);
    EXPECT_EQ(poll_until_answer(1), PollOutcome::completed(invocation(1), "signed in"));
    EXPECT_EQ(poll_until_answer(2), PollOutcome::completed(invocation(2), {}));
    EXPECT_EQ(accounts::load_account_store(host.accounts_dir)
                  .get(::mirn::account_store::AccountId("nokey")),
              nullptr);
    EXPECT_EQ(host.rebuilds, 1);
    EXPECT_EQ(keyring.asked_on_window(), 0);
}

// Refused removals fail at start and change nothing, so invocation 1 can be reused for each case.
TEST_F(AccountCommandsTest, RemoveRefusals) {
    struct Case {
        const char* name;
        std::string_view payload;
        std::string message;
    } const cases[] = {
        {"unknown account", R"({"Remove":{"id":"gone"}})", "account no longer exists"},
        {"unsupported type", R"({"Remove":{"id":"odd"}})", "unsupported account type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(start(1, c.payload), StartOutcome::failed(c.message));
    }
    // The refused removal of odd leaves it in the store.
    EXPECT_NE(accounts::load_account_store(host.accounts_dir)
                  .get(::mirn::account_store::AccountId("odd")),
              nullptr);
    EXPECT_EQ(host.rebuilds, 0);
}

}  // namespace
}  // namespace settings
