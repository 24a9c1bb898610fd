/*
 * Checks that start_account_check runs a prober on its own thread. The thread works on its own
 * copies of the account and secret and sends the outcome through a CheckReceiver polled without
 * blocking. A prober that throws leaves the receiver disconnected. A check whose receiver is
 * dropped still finishes and releases its prober. The file also checks DefaultAccountProber
 * against a fake IMAP server on loopback.
 */
#include "account_probe/account_check.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "account_probe/account_prober.hpp"
#include "json/json.hpp"
#include "loopback_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using mirn::secret::SecretString;
using settings::account_probe::AccountProber;
using settings::account_probe::CheckReceiver;
using settings::account_probe::ProbeOutcome;
using settings::account_probe::start_account_check;

// A config that fails to parse fails the test through EXPECT_TRUE, and an empty Value is used
// instead, so the test can go on.
mirn::account_store::Account account_of(std::string type_id, std::string_view config) {
    mirn::account_store::Account account;
    account.id = mirn::account_store::AccountId("a1");
    account.type_id = mirn::account_store::AccountTypeId(std::move(type_id));
    auto value = mirn::json::read<mirn::json::Value>(config);
    EXPECT_TRUE(value.has_value()) << config;
    account.config = value ? *value : mirn::json::Value();
    return account;
}

// Answers with what it was given, once `release` is set.
class EchoProber final : public AccountProber {
  public:
    // A shared_future lets the test decide when the probe returns.
    explicit EchoProber(std::shared_future<void> release) : release_(std::move(release)) {}
    ProbeOutcome probe_account_credentials(const mirn::account_store::Account& account,
                                           const SecretString& secret) const override {
        release_.wait();
        // The "broken" type makes the prober throw, to test the failure path.
        if (account.type_id.as_str() == "broken") {
            throw std::runtime_error("prober failed");
        }
        // Echoes type id and secret, e.g. "webdav open sesame", which shows the copies reached the
        // thread whole.
        return account.type_id.as_str() + " " + std::string(secret.view());
    }

  private:
    std::shared_future<void> release_;
};

// Polls the way the panes do, without blocking, for a bounded time.
std::optional<ProbeOutcome> poll_until_final(CheckReceiver& receiver, bool& disconnected) {
    // At most 500 rounds of 10 ms, about 5 s, so a check that never ends fails the test instead of
    // hanging it.
    for (int i = 0; i < 500; ++i) {
        if (auto outcome = receiver.try_receive()) {
            return outcome;
        }
        // The assignment inside the condition records for the caller why polling stopped. A
        // timeout returns none with `disconnected` still false.
        if ((disconnected = receiver.disconnected())) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

TEST(AccountCheck, AnswersThroughTheChannelWithItsOwnCopies) {
    std::promise<void> release;
    auto prober = std::make_shared<const EchoProber>(release.get_future().share());
    // Held in an optional so the receiver outlives the block in which the account and secret are
    // destroyed.
    std::optional<CheckReceiver> receiver;
    {
        // The caller's account and secret are gone before the check runs.
        const auto account = account_of("webdav", "{}");
        const SecretString secret("open sesame");
        receiver.emplace(start_account_check(prober, account, secret));
    }
    // Until release, the prober blocks in wait(), so nothing is received and the channel is still
    // open.
    EXPECT_FALSE(receiver->try_receive().has_value());
    EXPECT_FALSE(receiver->disconnected());
    release.set_value();
    bool disconnected = false;
    EXPECT_EQ(poll_until_final(*receiver, disconnected), ProbeOutcome("webdav open sesame"));
}

TEST(AccountCheck, AProberThatThrowsLeavesAClosedChannel) {
    std::promise<void> release;
    // Released before the start, so the prober throws at once.
    release.set_value();
    auto prober = std::make_shared<const EchoProber>(release.get_future().share());
    auto receiver = start_account_check(prober, account_of("broken", "{}"), SecretString("pw"));
    bool disconnected = false;
    EXPECT_FALSE(poll_until_final(receiver, disconnected).has_value());
    EXPECT_TRUE(disconnected);
}

TEST(AccountCheck, AnAbandonedCheckRunsToItsEndAndDropsTheOutcome) {
    std::promise<void> release;
    auto prober = std::make_shared<const EchoProber>(release.get_future().share());
    { auto receiver = start_account_check(prober, account_of("caldav", "{}"), SecretString("pw")); }
    release.set_value();
    // The thread holds its own handle on the prober until it has sent into the closed channel.
    for (int i = 0; i < 500 && prober.use_count() > 1; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    // The count falls to 1 only when the worker thread has let go of its copy of the prober.
    EXPECT_EQ(prober.use_count(), 1);
}

class DefaultAccountProberTest : public probe_test::LoopbackTest {};

TEST_F(DefaultAccountProberTest, ChecksTheAccountsOwnServer) {
    // The fake server completes TLS, greets, reads one command line and rejects it.
    auto server = fake([](loopback::FakeConnection& c) {
        if (c.start_tls() && c.send("* OK ready\r\n") && c.read_line()) {
            c.send("A1 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n");
        }
    });
    ASSERT_NE(server, nullptr);
    const settings::account_probe::DefaultAccountProber prober(trusting_test_ca(2s));
    const auto mail =
        account_of("email", R"({"imap_host":"localhost","imap_port":)" +
                                std::to_string(server->port()) + R"(,"username":"al"})");
    EXPECT_EQ(probe_test::describe(prober.probe_account_credentials(mail, SecretString("pw"))),
              "error: IMAP server rejected the saved credential");
    // This type is refused before any connection is made.
    EXPECT_EQ(probe_test::describe(prober.probe_account_credentials(account_of("carddav", "{}"),
                                                                    SecretString("pw"))),
              "error: unsupported account type");
}

}  // namespace
