#include "account_probe/dav_probe.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "log/capture.hpp"
#include "loopback/real_servers.hpp"
#include "loopback_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using loopback::FakeConnection;
using mirn::secret::SecretString;
using probe_test::describe;
using settings::account_probe::DavTarget;
using settings::account_probe::probe_dav_credentials;

class DavProbeTest : public probe_test::LoopbackTest {};

const std::string kPassword = "s3cr\"et: p\xC3\xA4ss";

TEST_F(DavProbeTest, JudgesApacheAnswersByStatus) {
    auto server = loopback::ApacheDavServer::start(folder() / "apache", ca(), {"alice", kPassword});
    if (!server && server.error().program_missing) {
        GTEST_SKIP() << server.error().text;
    }
    ASSERT_TRUE(server.has_value()) << server.error().text;

    struct Case {
        const char* name;
        std::string path;
        std::string secret;
        std::string expected;
    };
    const Case cases[] = {
        {"207 Multi-Status", "/dav/", kPassword, "ok: Server accepted the signed-in DAV request"},
        {"wrong password", "/dav/", "not the password",
         "error: server rejected the saved credential"},
        {"forbidden", "/forbidden/", kPassword, "error: server returned HTTP 403"},
        // Following it would end at /dav/ with 207.
        {"redirect not followed", "/moved", kPassword, "error: server returned HTTP 302"},
    };
    const mirn::log::CaptureForTesting log;
    for (const Case& c : cases) {
        const auto outcome = probe_dav_credentials(DavTarget{(*server)->url(c.path), "alice"},
                                                   SecretString(c.secret), trusting_test_ca(5s));
        EXPECT_EQ(describe(outcome), c.expected) << c.name;
    }
    EXPECT_FALSE(log.mentions(kPassword));
    EXPECT_FALSE(log.mentions("not the password"));
}

TEST_F(DavProbeTest, SendsOnePropfindWithBasicAuthorisation) {
    std::vector<FakeConnection::HttpRequest> requests;
    auto server = fake([&](FakeConnection& c) {
        if (!c.start_tls()) {
            return;
        }
        while (auto request = c.read_http_request()) {
            requests.push_back(*request);
            c.send("HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\n\r\n");
        }
    });
    ASSERT_NE(server, nullptr);
    const std::string url = "https://localhost:" + std::to_string(server->port()) + "/dav/";
    // The user name and secret go as stored: no trimming, spaces included.
    const auto outcome = probe_dav_credentials(DavTarget{url, " alice "},
                                               SecretString("open sesame "), trusting_test_ca(2s));
    server->stop();
    EXPECT_EQ(describe(outcome), "ok: Server accepted the signed-in DAV request");
    ASSERT_EQ(requests.size(), 1u);
    const std::string& head = requests[0].head;
    EXPECT_TRUE(head.starts_with("PROPFIND /dav/ HTTP/1.1\r\n")) << head;
    EXPECT_NE(head.find("\r\nDepth: 0\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nContent-Type: application/xml; charset=utf-8\r\n"), std::string::npos)
        << head;
    // base64(" alice :open sesame ")
    EXPECT_NE(head.find("\r\nAuthorization: Basic IGFsaWNlIDpvcGVuIHNlc2FtZSA=\r\n"),
              std::string::npos)
        << head;
    EXPECT_EQ(requests[0].body,
              R"(<?xml version="1.0" encoding="utf-8"?><D:propfind xmlns:D="DAV:"><D:prop>)"
              R"(<D:resourcetype/></D:prop></D:propfind>)");
}

TEST_F(DavProbeTest, JudgesScriptedServers) {
    // A response head followed by a body that never ends.
    auto endless_body = [](std::string status_line) {
        return [status_line](FakeConnection& c) {
            if (!c.start_tls() || !c.read_http_request()) {
                return;
            }
            c.send(status_line + "\r\nContent-Length: 1000000000\r\n\r\n<multistatus>");
            c.hold();
        };
    };
    struct Case {
        const char* name;
        loopback::FakeServer::Session session;
        std::string expected_prefix;
        int expected_connections;
        // Short only where the case waits for it, so that a loaded machine cannot turn the
        // others into time-outs.
        std::chrono::milliseconds limit = 5s;
    };
    const std::vector<Case> cases = {
        {"207 with a body that is never read", endless_body("HTTP/1.1 207 Multi-Status"),
         "ok: Server accepted the signed-in DAV request", 1},
        {"any 2xx", endless_body("HTTP/1.1 204 No Content"),
         "ok: Server accepted the signed-in DAV request", 1},
        {"401", endless_body("HTTP/1.1 401 Unauthorized"),
         "error: server rejected the saved credential", 1},
        {"302 to elsewhere is not followed",
         [](FakeConnection& c) {
             if (c.start_tls() && c.read_http_request()) {
                 c.send(
                     "HTTP/1.1 302 Found\r\nLocation: /elsewhere/\r\n"
                     "Content-Length: 0\r\n\r\n");
                 c.hold();
             }
         },
         "error: server returned HTTP 302", 1},
        {"server that never answers",
         [](FakeConnection& c) {
             if (c.start_tls()) {
                 c.hold();
             }
         },
         "error: connection failed: the server did not answer in time", 1, 300ms},
        {"a server that takes the request and drops the connection",
         [](FakeConnection& c) {
             if (c.start_tls() && c.read_http_request()) c.reset();
         },
         // libcurl's "Recv failure: Connection reset by peer", said in words.
         "error: connection failed: the server closed the connection", 1},
        // A server that accepts and closes before any secure connection, with a reset or an
        // orderly end: libcurl's "Connection reset by peer" and "OpenSSL SSL_connect:
        // SSL_ERROR_SYSCALL in connection to localhost:<port>", said in words. The reset waits
        // for the client's greeting: one sent before the client has seen its connection made
        // fails the connection itself ("could not connect"), which a busy machine may make of
        // the same server.
        {"a server that accepts and resets at once",
         [](FakeConnection& c) {
             if (c.await_greeting()) c.reset();
         },
         "error: connection failed: the server closed the connection", 1},
        // Its end is a reset when the client's greeting came first, whose words the case above
        // gives.
        {"a server that accepts and closes at once", [](FakeConnection&) {},
         "error: connection failed: the server closed the", 1},
        {"plain HTTP on the port",
         [](FakeConnection& c) {
             c.send("HTTP/1.1 400 Bad Request\r\n\r\n");
             c.hold();
         },
         // OpenSSL's "error:0A00010B:SSL routines::wrong version number", said in words.
         "error: connection failed: the server did not answer with a secure connection", 1},
    };
    for (const Case& c : cases) {
        auto server = fake(c.session);
        ASSERT_NE(server, nullptr);
        const std::string url = "https://localhost:" + std::to_string(server->port()) + "/dav/";
        const auto outcome = probe_dav_credentials(DavTarget{url, "alice"}, SecretString("pw"),
                                                   trusting_test_ca(c.limit));
        EXPECT_TRUE(describe(outcome).starts_with(c.expected_prefix))
            << c.name << ": " << describe(outcome);
        EXPECT_EQ(describe(outcome).find("OpenSSL"), std::string::npos) << describe(outcome);
        server->stop();
        EXPECT_EQ(server->connections(), c.expected_connections) << c.name;
    }
}

TEST_F(DavProbeTest, RefusesUnsafeOrBrokenTargetsBeforeAnyNetworkUse) {
    auto server = fake([](FakeConnection& c) { c.hold(); });
    ASSERT_NE(server, nullptr);
    const std::string authority = "localhost:" + std::to_string(server->port());
    struct Case {
        const char* name;
        std::string url;
        std::optional<std::string> username;
        std::string expected;
    };
    const Case cases[] = {
        {"empty URL", "", "alice", "error: account has an invalid server URL"},
        {"relative URL", "/remote.php/dav", "alice", "error: account has an invalid server URL"},
        {"no scheme", authority + "/dav/", "alice", "error: account has an invalid server URL"},
        {"plain http, even on this machine", "http://" + authority + "/dav/", "alice",
         "error: refusing to send a credential without HTTPS"},
        {"user in the URL", "https://bob@" + authority + "/dav/", "alice",
         "error: server URL must not contain credentials"},
        {"password in the URL", "https://:pw@" + authority + "/dav/", "alice",
         "error: server URL must not contain credentials"},
        {"no user name", "https://" + authority + "/dav/", std::nullopt,
         "error: account has no username"},
    };
    for (const Case& c : cases) {
        const auto outcome = probe_dav_credentials(DavTarget{c.url, c.username}, SecretString("pw"),
                                                   trusting_test_ca(2s));
        EXPECT_EQ(describe(outcome), c.expected) << c.name;
    }
    server->stop();
    EXPECT_EQ(server->connections(), 0);
}

TEST_F(DavProbeTest, DistrustsCertificatesOutsideTheSystemRoots) {
    auto server = fake([](FakeConnection& c) {
        c.start_tls();
        c.hold();
    });
    ASSERT_NE(server, nullptr);
    const std::string url = "https://localhost:" + std::to_string(server->port()) + "/dav/";
    auto settings = trusting_test_ca(2s);
    settings.roots = mirn::net::system_roots();
    const auto outcome =
        probe_dav_credentials(DavTarget{url, "alice"}, SecretString("pw"), settings);
    EXPECT_EQ(describe(outcome),
              "error: connection failed: the server's certificate could not be verified: unable "
              "to get local issuer certificate");
}

// Nothing listens on the port: said as IMAP says it, without libcurl's milliseconds.
TEST_F(DavProbeTest, APortWhereNothingListensIsSaidInWords) {
    auto server = fake([](FakeConnection& c) { c.hold(); });
    ASSERT_NE(server, nullptr);
    const std::string port = std::to_string(server->port());
    server.reset();  // the port is closed with the server
    const auto outcome = probe_dav_credentials(DavTarget{"https://127.0.0.1:" + port + "/dav/", "alice"},
                                               SecretString("pw"), trusting_test_ca(2s));
    const std::string said = describe(outcome);
    EXPECT_TRUE(said.starts_with("error: connection failed: could not connect to 127.0.0.1 port " +
                                 port))
        << said;
    EXPECT_EQ(said.find(" ms"), std::string::npos) << said;
}

}  // namespace
