#include "account_probe/imap_probe.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "log/capture.hpp"
#include "loopback/ports.hpp"
#include "loopback/real_servers.hpp"
#include "loopback_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using loopback::FakeConnection;
using mirn::secret::SecretString;
using probe_test::describe;
using settings::account_probe::ImapTarget;
using settings::account_probe::probe_imap_credentials;

class ImapProbeTest : public probe_test::LoopbackTest {};

// A password that needs quoting and is not plain ASCII.
const std::string kTrickyPassword = "s3cr\"et \\ p\xC3\xA4ss";

TEST_F(ImapProbeTest, SignsInToDovecot) {
    auto server = loopback::DovecotServer::start(folder() / "dovecot", ca(),
                                                 {{"alice", kTrickyPassword}, {"bob", ""}});
    if (!server && server.error().program_missing) {
        GTEST_SKIP() << server.error().text;
    }
    ASSERT_TRUE(server.has_value()) << server.error().text;
    const std::uint16_t port = (*server)->port();

    struct Case {
        const char* name;
        std::string host;
        std::string login;
        std::string secret;
        bool trust_test_ca;
        std::string expected;
    };
    const Case cases[] = {
        {"good login by name", "localhost", "alice", kTrickyPassword, true,
         "ok: IMAP sign-in succeeded"},
        {"good login by address", "127.0.0.1", "alice", kTrickyPassword, true,
         "ok: IMAP sign-in succeeded"},
        {"login and secret are trimmed", "localhost", "  alice\t", " " + kTrickyPassword + "\t",
         true, "ok: IMAP sign-in succeeded"},
        {"wrong password", "localhost", "alice", "not the password", true,
         "error: IMAP server rejected the saved credential"},
        {"a secret of only spaces is sent empty", "localhost", "alice", "   ", true,
         "error: IMAP server rejected the saved credential"},
        {"certificate not from a system root", "localhost", "alice", kTrickyPassword, false,
         "error: could not establish the secure IMAP connection"},
    };
    const mirn::log::CaptureForTesting log;
    for (const Case& c : cases) {
        auto settings = trusting_test_ca(5s);
        if (!c.trust_test_ca) {
            settings.roots = mirn::net::system_roots();
        }
        const auto outcome = probe_imap_credentials(ImapTarget{c.host, port, c.login},
                                                    SecretString(c.secret), settings);
        EXPECT_EQ(describe(outcome), c.expected) << c.name;
    }
    EXPECT_FALSE(log.mentions(kTrickyPassword));
    EXPECT_FALSE(log.mentions("not the password"));
}

TEST_F(ImapProbeTest, NamesTheServerThatCouldNotBeReached) {
    const std::uint16_t port = loopback::closed_port();
    const auto outcome = probe_imap_credentials(ImapTarget{"127.0.0.1", port, "alice"},
                                                SecretString("s3cret"), trusting_test_ca(2s));
    EXPECT_EQ(describe(outcome),
              "error: could not reach 127.0.0.1:" + std::to_string(port) + ": Connection refused");
}

TEST_F(ImapProbeTest, RefusesBadInputBeforeAnyNetworkUse) {
    // Every case points at a live server that counts its connections.
    auto server = fake([](FakeConnection& c) { c.hold(); });
    ASSERT_NE(server, nullptr);
    struct Case {
        const char* name;
        std::string host;
        std::string login;
        std::string secret;
        std::string expected;
    };
    const Case cases[] = {
        {"empty secret", "127.0.0.1", "alice", "", "error: account has no saved password"},
        {"tab inside the login", "127.0.0.1", "ali\tce", "s3cret",
         "error: login contains unsupported control characters"},
        {"control character in the secret", "127.0.0.1", "alice",
         "s3\x7F"
         "cret",
         "error: login contains unsupported control characters"},
        {"c1 control in the secret", "127.0.0.1", "alice",
         "s3\xC2\x85"
         "cret",
         "error: login contains unsupported control characters"},
        {"host with surrounding space", " 127.0.0.1", "alice", "s3cret",
         "error: invalid IMAP server name"},
        {"host that is no name", "imap example org", "alice", "s3cret",
         "error: invalid IMAP server name"},
    };
    for (const Case& c : cases) {
        const auto outcome = probe_imap_credentials(ImapTarget{c.host, server->port(), c.login},
                                                    SecretString(c.secret), trusting_test_ca(2s));
        EXPECT_EQ(describe(outcome), c.expected) << c.name;
    }
    server->stop();
    EXPECT_EQ(server->connections(), 0);
}

// What a scripted server does once it has answered LOGIN.
enum class AfterLogin { serve_logout, hang_up };

// A TLS session that greets with `greeting` and answers LOGIN with `login_answers` (none: it
// stays silent), then serves LOGOUT or hangs up. Every command line it reads goes to `seen`.
loopback::FakeServer::Session imap_script(std::string greeting,
                                          std::vector<std::string> login_answers,
                                          std::vector<std::string>& seen,
                                          AfterLogin after = AfterLogin::serve_logout) {
    return [=, &seen](FakeConnection& c) {
        if (!c.start_tls() || !c.send(greeting)) {
            return;
        }
        const auto login = c.read_line();
        if (!login) {
            return;
        }
        seen.push_back(*login);
        if (login_answers.empty()) {
            c.hold();
            return;
        }
        for (const std::string& answer : login_answers) {
            c.send(answer);
        }
        if (after == AfterLogin::hang_up) {
            return;
        }
        if (const auto logout = c.read_line()) {
            seen.push_back(*logout);
            c.send("* BYE logging out\r\nA2 OK Logout completed.\r\n");
        }
    };
}

TEST_F(ImapProbeTest, JudgesEachStepOfScriptedServers) {
    struct Case {
        const char* name;
        std::string greeting;  // empty: the session below is used as it is
        std::vector<std::string> login_answers;
        loopback::FakeServer::Session session;
        std::string expected;
        AfterLogin after = AfterLogin::serve_logout;
    };
    const std::string ok = "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] ready\r\n";
    const std::vector<Case> cases = {
        {"accepted", ok, {"A1 OK Logged in\r\n"}, {}, "ok: IMAP sign-in succeeded"},
        {"untagged data and a literal before the answer",
         ok,
         {"* CAPABILITY IMAP4rev1\r\n", "* X-NOTE {7}\r\nA1 NO x trailing\r\n",
          "A1 OK Logged in\r\n"},
         {},
         "ok: IMAP sign-in succeeded"},
        {"lower-case greeting",
         "* ok hello\r\n",
         {"A1 OK Logged in\r\n"},
         {},
         "ok: IMAP sign-in succeeded"},
        {"NO",
         ok,
         {"A1 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n"},
         {},
         "error: IMAP server rejected the saved credential"},
        {"BAD",
         ok,
         {"A1 BAD Error in IMAP command\r\n"},
         {},
         "error: IMAP server rejected the saved credential"},
        {"BYE greeting",
         "* BYE Too many connections\r\n",
         {},
         {},
         "error: server did not provide a valid IMAP greeting"},
        {"PREAUTH greeting",
         "* PREAUTH already signed in\r\n",
         {},
         {},
         "error: server did not provide a valid IMAP greeting"},
        {"tagged greeting",
         "A1 OK hello\r\n",
         {},
         {},
         "error: server did not provide a valid IMAP greeting"},
        {"no answer to LOGIN", ok, {}, {}, "error: IMAP server did not answer before the timeout"},
        {"closes after LOGIN",
         ok,
         {"* BYE going away\r\n"},
         {},
         "error: IMAP server closed the connection unexpectedly",
         AfterLogin::hang_up},
        {"answers another tag",
         ok,
         {"A7 OK Logged in\r\n"},
         {},
         "error: IMAP server closed the connection unexpectedly"},
        {"asks for a continuation",
         ok,
         {"+ go ahead\r\n"},
         {},
         "error: IMAP server closed the connection unexpectedly"},
        {"silent after connecting",
         "",
         {},
         [](FakeConnection& c) { c.hold(); },
         "error: IMAP server did not answer before the timeout"},
        {"plain TCP without TLS",
         "",
         {},
         [](FakeConnection& c) {
             c.send("* OK plain IMAP ready\r\n");
             c.hold();
         },
         "error: could not establish the secure IMAP connection"},
        {"silent after the handshake",
         "",
         {},
         [](FakeConnection& c) {
             if (c.start_tls()) {
                 c.hold();
             }
         },
         "error: IMAP server response timed out"},
        {"closes after the handshake",
         "",
         {},
         [](FakeConnection& c) { c.start_tls(); },
         "error: IMAP server closed the connection unexpectedly"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        // Only the cases that wait for a time-out get a short limit, so that a loaded machine
        // cannot turn the others into time-outs.
        const auto limit = c.expected.find("time") != std::string::npos ? 300ms : 5s;
        auto server =
            fake(c.greeting.empty() ? c.session
                                    : imap_script(c.greeting, c.login_answers, seen, c.after));
        ASSERT_NE(server, nullptr);
        const auto outcome =
            probe_imap_credentials(ImapTarget{"localhost", server->port(), "alice"},
                                   SecretString("s3cret"), trusting_test_ca(limit));
        EXPECT_EQ(describe(outcome), c.expected) << c.name;
    }
}

TEST_F(ImapProbeTest, SendsQuotedLoginThenLogout) {
    std::vector<std::string> seen;
    auto server = fake(imap_script("* OK ready\r\n", {"A1 OK Logged in\r\n"}, seen));
    ASSERT_NE(server, nullptr);
    const auto outcome =
        probe_imap_credentials(ImapTarget{"localhost", server->port(), " alice \"the\" admin "},
                               SecretString(" pa\\ss "), trusting_test_ca(2s));
    server->stop();
    EXPECT_EQ(describe(outcome), "ok: IMAP sign-in succeeded");
    const std::vector<std::string> expected = {"A1 LOGIN \"alice \\\"the\\\" admin\" \"pa\\\\ss\"",
                                               "A2 LOGOUT"};
    EXPECT_EQ(seen, expected);
}

TEST_F(ImapProbeTest, IgnoresAServerThatNeverAnswersLogout) {
    auto server = fake([](FakeConnection& c) {
        if (c.start_tls() && c.send("* OK ready\r\n") && c.read_line()) {
            c.send("A1 OK Logged in\r\n");
            c.hold();
        }
    });
    ASSERT_NE(server, nullptr);
    const auto outcome = probe_imap_credentials(ImapTarget{"localhost", server->port(), "alice"},
                                                SecretString("s3cret"), trusting_test_ca(1s));
    EXPECT_EQ(describe(outcome), "ok: IMAP sign-in succeeded");
}

}  // namespace
