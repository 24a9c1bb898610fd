#include "net/tls_stream.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "loopback/fake_server.hpp"
#include "loopback/test_ca.hpp"
#include "net/resolve.hpp"
#include "net/server_name.hpp"
#include "net/tcp_connect.hpp"
#include "net/tls_client_config.hpp"

namespace {

using namespace std::chrono_literals;
using loopback::FakeConnection;
using mirn::net::Deadline;
using mirn::net::TlsError;

class TlsStreamTest : public ::testing::Test {
  protected:
    // If the CA cannot be made, SetUp aborts, so no test body runs without a certificate.
    void SetUp() override {
        auto folder = loopback::CaFolder::create();
        ASSERT_TRUE(folder.has_value()) << folder.error();
        folder_ = std::move(*folder);
    }

    const loopback::TestCa& ca() const { return folder_->ca; }

    // Connects to `server` and runs the handshake for `name`, trusting `roots`.
    std::expected<mirn::net::TlsStream, TlsError> open(
        const loopback::FakeServer& server, const std::string& name,
        const mirn::net::TrustRoots& roots, std::chrono::milliseconds handshake_limit = 5s) {
        // EXPECT is used here instead of ASSERT because gtest's ASSERT macros only work in
        // functions that return void.
        auto config = mirn::net::client_config_with_roots(roots);
        EXPECT_TRUE(config.has_value());
        auto addresses = mirn::net::resolve("127.0.0.1", server.port(), 5s);
        EXPECT_TRUE(addresses.has_value());
        auto socket = mirn::net::connect_any(*addresses, Deadline::after(5s));
        EXPECT_TRUE(socket.has_value());
        const auto server_name = mirn::net::parse_server_name(name);
        EXPECT_TRUE(server_name.has_value());
        return mirn::net::TlsStream::connect(std::move(*socket), *config, *server_name,
                                             Deadline::after(handshake_limit));
    }

    std::unique_ptr<loopback::CaFolder> folder_;
};

TEST_F(TlsStreamTest, HandshakeVerifiesTheChainAndTheName) {
    struct Case {
        const char* name;
        std::string server_name;
        bool trust_test_ca;
        loopback::FakeServer::Session session;
        std::optional<TlsError> expected;  // nothing: the handshake succeeds
    };
    // This is the session script the fake server runs on each connection. After the TLS handshake
    // it holds the connection without sending, so the client side decides the outcome.
    auto tls_then_hold = [](FakeConnection& c) {
        if (c.start_tls()) {
            c.hold();
        }
    };
    const std::vector<Case> cases = {
        {"trusted, by host name", "localhost", true, tls_then_hold, std::nullopt},
        {"trusted, by address", "127.0.0.1", true, tls_then_hold, std::nullopt},
        {"untrusted root", "localhost", false, tls_then_hold, TlsError::failed},
        {"name not in the certificate", "imap.example.org", true, tls_then_hold, TlsError::failed},
        {"address not in the certificate", "127.0.0.2", true, tls_then_hold, TlsError::failed},
        {"plain text server", "localhost", true,
         [](FakeConnection& c) {
             c.send("* OK plain IMAP server ready\r\n");
             c.hold();
         },
         TlsError::failed},
        {"silent server", "localhost", true, [](FakeConnection& c) { c.hold(); },
         TlsError::timed_out},
        {"closes at once", "localhost", true, [](FakeConnection&) {}, TlsError::failed},
    };
    for (const Case& c : cases) {
        auto server = loopback::FakeServer::start(ca(), c.session);
        ASSERT_TRUE(server.has_value()) << server.error();
        const auto roots =
            c.trust_test_ca ? mirn::net::roots_from_file(ca().ca_file) : mirn::net::system_roots();
        // Only the silent case waits out its limit, so it gets 300 ms instead of 5 s to keep the
        // test short.
        const auto limit = c.expected == TlsError::timed_out ? 300ms : 5s;
        const auto stream = open(**server, c.server_name, roots, limit);
        if (c.expected) {
            ASSERT_FALSE(stream.has_value()) << c.name;
            EXPECT_EQ(stream.error(), *c.expected) << c.name;
        } else {
            EXPECT_TRUE(stream.has_value()) << c.name;
        }
    }
}

TEST_F(TlsStreamTest, ExchangesBytesAndSeesTheEndOfTheStream) {
    std::string received;
    auto server = loopback::FakeServer::start(ca(), [&](FakeConnection& c) {
        if (c.start_tls() && c.send("hello\r\n")) {
            received = c.read_line().value_or("");
        }
    });
    ASSERT_TRUE(server.has_value()) << server.error();
    auto stream = open(**server, "localhost", mirn::net::roots_from_file(ca().ca_file));
    ASSERT_TRUE(stream.has_value());

    std::array<char, 64> buffer{};
    std::string greeting;
    // read_some can hand back part of the data, so reading repeats until the CRLF has arrived. The
    // 7-byte greeting fits in the 64-byte buffer either way.
    while (greeting.find("\r\n") == std::string::npos) {
        const auto read = stream->read_some(buffer, Deadline::after(2s));
        ASSERT_TRUE(read.has_value());
        greeting.append(buffer.data(), *read);
    }
    EXPECT_EQ(greeting, "hello\r\n");
    ASSERT_TRUE(stream->write_all(std::string_view("reply\r\n"), Deadline::after(2s)));

    // The script ends after one line and the server closes the connection.
    const auto after_close = stream->read_some(buffer, Deadline::after(2s));
    ASSERT_FALSE(after_close.has_value());
    EXPECT_EQ(after_close.error(), TlsError::closed);
    (*server)->stop();
    EXPECT_EQ(received, "reply");
}

TEST_F(TlsStreamTest, ReadGivesUpAtTheDeadline) {
    auto server = loopback::FakeServer::start(ca(), [](FakeConnection& c) {
        if (c.start_tls()) {
            c.hold();
        }
    });
    ASSERT_TRUE(server.has_value()) << server.error();
    auto stream = open(**server, "localhost", mirn::net::roots_from_file(ca().ca_file));
    ASSERT_TRUE(stream.has_value());
    std::array<char, 16> buffer{};
    // After the handshake the session holds the connection and sends nothing. The read therefore
    // uses its full 100 ms and reports timed_out rather than closed.
    const auto read = stream->read_some(buffer, Deadline::after(100ms));
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), TlsError::timed_out);
}

}  // namespace
