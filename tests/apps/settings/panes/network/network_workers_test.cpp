// The join and share workers against a scripted continuity service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "network_fakes.hpp"
#include "panes/network/network_workers.hpp"

namespace settings::testing {
namespace {

namespace out = panes::network::outcome;
namespace text = panes::network::worker_text;

// One connect worker run's results: the single message it posted, one entry per request the fake
// service received (0 for a lookup and 1 for a seal in these tests), and the passphrases the fake
// dispatcher was asked to join with, in order.
struct WorkerRun {
    NetworkWorkerMessage message;
    std::vector<std::size_t> requests;
    std::vector<std::string> passphrases;
};

// Builds a fresh fake service and dispatcher for each call, so no case sees another's replies or
// records. The worker must post exactly one message: the second try_receive has to come back
// empty, so a worker that answers twice fails here. value_or keeps the return valid when nothing
// arrived, so the EXPECT above reports the fault instead of the test crashing.
WorkerRun connect(ConnectRequest request, std::expected<ContinuityReply, std::string> reply,
            bool sharing, std::optional<std::string> join_failure = {},
            mirn::os_actions::ErrorKind kind = mirn::os_actions::ErrorKind::Failed,
            std::optional<std::string> refused_password = {}) {
    auto service = std::make_shared<FakeContinuity>();
    service->reply = std::move(reply);
    auto dispatcher = std::make_shared<FakeDispatcher>();
    // The failure is tied to the command "join " plus the request's network, so for the Home
    // requests below only "join Home" fails, and it fails with the given kind.
    if (join_failure) dispatcher->fail("join " + request.network, *join_failure, kind);
    if (refused_password) dispatcher->refuse_password(*refused_password);
    WorkerChannel channel;
    // The worker returns only after posting its answer: the message is read from the channel right
    // after this call, with no waiting.
    network_connect_worker(std::move(request), service, consent(sharing), dispatcher, channel);
    auto message = channel.try_receive();
    EXPECT_TRUE(message.has_value());
    EXPECT_FALSE(channel.try_receive().has_value());
    return {message.value_or(NetworkWorkerMessage{}), service->requests(), dispatcher->passphrases()};
}

// A Home request with no password of its own, so a password can come only from the service. The
// security byte decides whether the service may be asked at all.
ConnectRequest sealed_lookup(std::uint8_t security) {
    return {"Home", std::nullopt, true, security};
}
// The user typed "hunter22": the worker joins with it, and on a shareable network with sharing on
// it then asks the service to seal it.
ConnectRequest typed(std::uint8_t security) {
    return {"Home", mirn::secret::SecretString("hunter22"), false, security};
}

// Each reply to a lookup maps to one outcome. Only Found leads to a join, and that join uses the
// sealed password. Failed and bus errors pass their text on as NeedsPassword's reason. Sealed is
// not a valid answer to a lookup, so it becomes NeedsPassword with kInvalidLookup.
TEST(NetworkConnectWorker, ALookupFollowsTheReplyTable) {
    struct Case {
        std::string name;
        std::expected<ContinuityReply, std::string> reply;
        NetworkWorkerOutcome outcome;
        std::vector<std::string> joins;
    };
    const std::vector<Case> cases = {
        {"found", continuity::Found{mirn::secret::SecretString("sealed-pass")},
         out::Connected{std::string(text::kUsedSealed)}, {"sealed-pass"}},
        {"not found", continuity::NotFound{}, out::NeedsPassword{}, {}},
        {"failed", continuity::Failed{"offline"}, out::NeedsPassword{"offline"}, {}},
        {"error", std::unexpected(std::string("bus down")), out::NeedsPassword{"bus down"}, {}},
        {"sealed", continuity::Sealed{"x"}, out::NeedsPassword{std::string(text::kInvalidLookup)}, {}},
    };
    for (const Case& c : cases) {
        // WPA-PSK with sharing on is shareable, so every case asks the service exactly once,
        // recorded as a single 0.
        const WorkerRun run = connect(sealed_lookup(os_net::security_wpa_psk), c.reply, true);
        // The message names Home, which ties the answer to the job that asked for it.
        EXPECT_EQ(run.message, (NetworkWorkerMessage{job::Named{"Home"}, c.outcome})) << c.name;
        EXPECT_EQ(run.requests, (std::vector<std::size_t>{0})) << c.name;
        EXPECT_EQ(run.passphrases, c.joins) << c.name;
    }
}

// With sharing on, a network the device already keeps a profile of is not asked for again just
// because no other device sealed its password: it joins with what the device keeps.
TEST(NetworkConnectWorker, ASavedNetworkWithNothingSealedJoinsWithTheSecretTheDeviceKeeps) {
    using mirn::os_actions::ErrorKind;
    // refused_password defaults to empty, so most cases leave the dispatcher accepting every
    // passphrase.
    struct Case {
        std::string name;
        std::expected<ContinuityReply, std::string> reply;
        std::optional<std::string> join_failure;
        ErrorKind kind;
        NetworkWorkerOutcome outcome;
        std::vector<std::string> joins;
        std::optional<std::string> refused_password = {};
    };
    const std::vector<Case> cases = {
        {"not found", continuity::NotFound{}, std::nullopt, ErrorKind::Failed, out::Connected{},
         {""}},
        {"failed", continuity::Failed{"you have no other certified device"}, std::nullopt,
         ErrorKind::Failed, out::Connected{}, {""}},
        {"error", std::unexpected(std::string("bus down")), std::nullopt, ErrorKind::Failed,
         out::Connected{}, {""}},
        {"kept secret refused", continuity::NotFound{},
         "the saved password for \"Home\" was not accepted", ErrorKind::Invalid,
         out::NeedsPassword{}, {""}},
        // Only the password refused asks for another: any other failure is said as it is.
        {"kept secret join fails otherwise", continuity::NotFound{},
         "could not connect to \"Home\": DHCP failed: no address was obtained",
         ErrorKind::Failed,
         out::Failed{"could not connect to \"Home\": DHCP failed: no address was obtained"},
         {""}},
        {"found", continuity::Found{mirn::secret::SecretString("sealed-pass")}, std::nullopt,
         ErrorKind::Failed, out::Connected{std::string(text::kUsedSealed)}, {"sealed-pass"}},
        // A sealed password gone stale leaves the one the device keeps to join with.
        {"found stale", continuity::Found{mirn::secret::SecretString("stale-pass")}, std::nullopt,
         ErrorKind::Failed, out::Connected{}, {"stale-pass", ""}, "stale-pass"},
    };
    for (const Case& c : cases) {
        ConnectRequest request = sealed_lookup(os_net::security_wpa_psk);
        // Marks Home as a network the device keeps a profile of. This is what lets NotFound,
        // Failed and bus errors still end in a join, unlike the same replies in the lookup table
        // above.
        request.saved = true;
        const WorkerRun run = connect(std::move(request), c.reply, true, c.join_failure, c.kind,
                                      c.refused_password);
        // Only the outcome is compared here, since the job name was already checked in the lookup
        // table.
        EXPECT_EQ(run.message.outcome, c.outcome) << c.name;
        EXPECT_EQ(run.requests, (std::vector<std::size_t>{0})) << c.name;
        // In "found stale" the dispatcher refuses "stale-pass", so the worker joins a second time
        // with the device's kept secret. It ends Connected with no note, because the sealed
        // password was not the one that worked.
        EXPECT_EQ(run.passphrases, c.joins) << c.name;
    }
}

// An open or enterprise network, or sharing off, never asks the service, so requests stays empty.
// Without a typed password the outcome is NeedsPassword; with one the join goes ahead and ends
// Connected with no note.
TEST(NetworkConnectWorker, ANetworkThatIsNotShareableOrSharingOffNeverReachesTheService) {
    struct Case {
        ConnectRequest request;
        bool sharing;
        NetworkWorkerOutcome outcome;
    };
    const std::vector<Case> cases = {
        {sealed_lookup(os_net::security_open), true, out::NeedsPassword{}},
        {sealed_lookup(os_net::security_enterprise), true, out::NeedsPassword{}},
        {sealed_lookup(os_net::security_sae), false, out::NeedsPassword{}},
        {typed(os_net::security_enterprise), true, out::Connected{}},
        {typed(os_net::security_wpa_psk), false, out::Connected{}},
    };
    for (const Case& c : cases) {
        // A Sealed reply is queued, so a seal that reached the service here would produce
        // Connected with kPasswordSealed. The plain Connected{} expected for typed requests would
        // catch that.
        const WorkerRun run = connect(c.request, continuity::Sealed{"Home"}, c.sharing);
        EXPECT_EQ(run.message.outcome, c.outcome);
        EXPECT_TRUE(run.requests.empty());
    }
}

// After a successful join with a typed password, the worker sends one seal request, recorded as 1.
// The join counts as Connected whatever the reply; the reply only picks the note. Sealed gives
// kPasswordSealed. Failed and bus errors become "Password could not be shared: " plus their text.
// NotFound and Found are invalid answers to a seal, so they give kInvalidReply.
TEST(NetworkConnectWorker, ATypedPasswordIsSealedAfterTheJoin) {
    struct Case {
        std::expected<ContinuityReply, std::string> reply;
        std::string note;
    };
    const std::vector<Case> cases = {
        {continuity::Sealed{"Home"}, std::string(text::kPasswordSealed)},
        {continuity::Failed{"quota"}, "Password could not be shared: quota"},
        {std::unexpected(std::string("bus down")), "Password could not be shared: bus down"},
        {continuity::NotFound{}, std::string(text::kInvalidReply)},
        {continuity::Found{mirn::secret::SecretString("x")}, std::string(text::kInvalidReply)},
    };
    for (const Case& c : cases) {
        const WorkerRun run = connect(typed(os_net::security_sae), c.reply, true);
        EXPECT_EQ(run.message.outcome, NetworkWorkerOutcome(out::Connected{c.note}));
        EXPECT_EQ(run.requests, (std::vector<std::size_t>{1}));
        EXPECT_EQ(run.passphrases, (std::vector<std::string>{"hunter22"}));
    }
    // A join that fails seals nothing.
    const WorkerRun failed = connect(typed(os_net::security_sae), continuity::Sealed{"Home"}, true,
                               "wrong password");
    // The join's failure text becomes the outcome unchanged, and no request is recorded, because
    // sealing happens only after a successful join.
    EXPECT_EQ(failed.message.outcome, NetworkWorkerOutcome(out::Failed{"wrong password"}));
    EXPECT_TRUE(failed.requests.empty());
}

// The share worker for profile "uuid-1" tags every answer with SavedProfile. Sealed, Failed and
// bus errors carry their text over. NotFound is not a valid share answer, so it gives
// kInvalidProfileReply. With sharing off the worker answers kSharingOff and the call count stays
// 0.
TEST(NetworkShareWorker, TheReplyBecomesTheOutcome) {
    struct Case {
        std::expected<ContinuityReply, std::string> reply;
        bool sharing;
        NetworkWorkerOutcome outcome;
        std::size_t calls;
    };
    const std::vector<Case> cases = {
        {continuity::Sealed{"Home"}, true, out::Sealed{"Home"}, 1},
        {continuity::Failed{"no devices"}, true, out::Failed{"no devices"}, 1},
        {std::unexpected(std::string("bus down")), true, out::Failed{"bus down"}, 1},
        {continuity::NotFound{}, true, out::Failed{std::string(text::kInvalidProfileReply)}, 1},
        {continuity::Sealed{"Home"}, false, out::Failed{std::string(text::kSharingOff)}, 0},
    };
    for (const Case& c : cases) {
        auto service = std::make_shared<FakeContinuity>();
        service->reply = c.reply;
        WorkerChannel channel;
        network_share_profile_worker("uuid-1", service, consent(c.sharing), channel);
        EXPECT_EQ(channel.try_receive(),
                  (NetworkWorkerMessage{job::SavedProfile{}, c.outcome}));
        EXPECT_EQ(service->requests().size(), c.calls);
    }
}

// With no modem given, the unlock fails at once with kNoSim; the PIN is never used.
TEST(NetworkWorkers, ASimUnlockWithoutAModemNeverCallsIt) {
    WorkerChannel channel;
    sim_unlock_worker(channel, mirn::secret::SecretString("1234"), std::nullopt);
    EXPECT_EQ(channel.try_receive(),
              (NetworkWorkerMessage{job::Sim{}, out::Failed{std::string(text::kNoSim)}}));
}

// Once the channel is closed, the worker's answer is discarded instead of queued, so a pane that
// has gone away receives nothing.
TEST(NetworkWorkers, AnAnswerAfterThePaneIsGoneIsDropped) {
    WorkerChannel channel;
    channel.close();
    sim_unlock_worker(channel, mirn::secret::SecretString("1234"), std::nullopt);
    EXPECT_FALSE(channel.try_receive().has_value());
}

}  // namespace
}  // namespace settings::testing
