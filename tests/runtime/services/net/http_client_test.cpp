/*
 * Tests the blocking HTTP client against a scripted TLS FakeServer on 127.0.0.1. The server's
 * certificate chains to a per-test CA, which the client gets as its only roots. Each test writes a
 * session script that runs on the server's thread; request lines seen there are compared only
 * after stop() has joined that thread. One test checks redirects with and without a policy, the
 * other that a timeout comes back as a plain-language error.
 */
#include "net/http_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "loopback/fake_server.hpp"
#include "loopback/test_ca.hpp"

namespace {

using namespace std::chrono_literals;
using loopback::FakeConnection;
using mirn::net::http::RedirectPolicy;

class HttpClientTest : public ::testing::Test {
  protected:
    // A fresh CA folder is made for each test. If it cannot be made, the ASSERT ends the test
    // before the test body runs.
    void SetUp() override {
        auto folder = loopback::CaFolder::create();
        ASSERT_TRUE(folder.has_value()) << folder.error();
        folder_ = std::move(*folder);
    }

    std::unique_ptr<loopback::CaFolder> folder_;
};

TEST_F(HttpClientTest, FollowsRedirectsUnlessToldNot) {
    struct Case {
        const char* name;
        std::optional<RedirectPolicy> policy;  // none: the builder's default
        int expected_status;
        std::vector<std::string> expected_request_lines;
    };
    const Case cases[] = {
        {"default follows", std::nullopt, 207, {"GET /old HTTP/1.1", "GET /new HTTP/1.1"}},
        {"no redirects", RedirectPolicy::none, 302, {"GET /old HTTP/1.1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> request_lines;
        // The script reads requests until the client closes. It answers /old with a 302 to /new
        // and anything else with 207, so the final status shows whether the redirect was followed.
        auto server = loopback::FakeServer::start(folder_->ca, [&](FakeConnection& conn) {
            if (!conn.start_tls()) {
                return;
            }
            while (auto request = conn.read_http_request()) {
                // Keeps only the request line, cut at the first CRLF. For example, "GET /old
                // HTTP/1.1\r\nHost: ..." gives "GET /old HTTP/1.1".
                request_lines.push_back(request->head.substr(0, request->head.find("\r\n")));
                conn.send(request->head.starts_with("GET /old ")
                              ? "HTTP/1.1 302 Found\r\nLocation: /new\r\nContent-Length: 0\r\n\r\n"
                              : "HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\n\r\n");
            }
        });
        ASSERT_TRUE(server.has_value()) << server.error();
        auto builder =
            mirn::net::http::blocking_client(mirn::net::roots_from_file(folder_->ca.ca_file));
        builder.timeout(5s);
        // With no policy the builder keeps its default, which the first case expects to follow
        // redirects.
        if (c.policy) {
            builder.redirects(*c.policy);
        }
        auto client = builder.build();
        ASSERT_TRUE(client.has_value()) << client.error();
        const auto head = client->send_for_head(mirn::net::http::Request(
            "GET", "https://localhost:" + std::to_string((*server)->port()) + "/old"));
        (*server)->stop();
        ASSERT_TRUE(head.has_value()) << c.name << ": " << head.error();
        EXPECT_EQ(head->status, c.expected_status) << c.name;
        EXPECT_EQ(request_lines, c.expected_request_lines) << c.name;
    }
}

TEST_F(HttpClientTest, GivesUpOnASilentServerSayingSoInWords) {
    auto server = loopback::FakeServer::start(folder_->ca, [](FakeConnection& conn) {
        if (conn.start_tls()) {
            // After the handshake the script reads and drops whatever arrives and never answers,
            // so the client's 300 ms timeout runs out.
            conn.hold();
        }
    });
    ASSERT_TRUE(server.has_value()) << server.error();
    auto client = mirn::net::http::blocking_client(mirn::net::roots_from_file(folder_->ca.ca_file))
                      .timeout(300ms)
                      .build();
    ASSERT_TRUE(client.has_value()) << client.error();
    const auto head = client->send_for_head(mirn::net::http::Request(
        "GET", "https://localhost:" + std::to_string((*server)->port()) + "/"));
    ASSERT_FALSE(head.has_value());
    // libcurl's "Operation timed out after 300 milliseconds with 0 bytes received", in words.
    EXPECT_EQ(head.error(), "the server did not answer in time");
}

}  // namespace
