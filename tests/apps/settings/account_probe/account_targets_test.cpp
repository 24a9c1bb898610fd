/*
 * Table tests of how an account's stored JSON config becomes an IMAP target (host, port, login
 * name) or a DAV target (server URL, optional user name). Each case is rendered as one string and
 * compared. A failure gives the error text. A third test runs probe_account_config against two
 * fake TLS servers on loopback. It shows that the type id picks the protocol and that type ids
 * match only in their exact case.
 */
#include "account_probe/account_targets.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "json/json.hpp"
#include "loopback_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using loopback::FakeConnection;
using mirn::secret::SecretString;
using probe_test::describe;
using settings::account_probe::dav_target_from_config;
using settings::account_probe::imap_target_from_config;
using settings::account_probe::probe_account_config;

mirn::json::Value config(std::string_view text) {
    auto value = mirn::json::read<mirn::json::Value>(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? *value : mirn::json::Value();
}

TEST(ImapTargetFromConfig, ReadsHostPortAndLoginName) {
    struct Case {
        const char* name;
        const char* config;
        std::string expected;  // "host:port login", or the failure text
    };
    // The cases show the rules. A port that is not a whole number from 0 to 65535 falls back to
    // 993, and 0 is kept. The host is kept untrimmed but must not be blank. The user name is
    // trimmed, and a blank one falls back to the trimmed email. An email that is present but empty
    // is accepted and gives an empty login. A missing name with no usable email is an error.
    const Case cases[] = {
        {"all given", R"({"imap_host":"imap.example.org","imap_port":143,"username":"al"})",
         "imap.example.org:143 al"},
        {"port too large", R"({"imap_host":"h","imap_port":70000,"username":"al"})", "h:993 al"},
        {"negative port", R"({"imap_host":"h","imap_port":-1,"username":"al"})", "h:993 al"},
        {"port as text", R"({"imap_host":"h","imap_port":"143","username":"al"})", "h:993 al"},
        {"fractional port", R"({"imap_host":"h","imap_port":143.5,"username":"al"})", "h:993 al"},
        {"port 0 kept", R"({"imap_host":"h","imap_port":0,"username":"al"})", "h:0 al"},
        {"host kept as stored", R"({"imap_host":" h ","username":"al"})", " h :993 al"},
        {"user name trimmed", R"({"imap_host":"h","username":"  al  "})", "h:993 al"},
        {"blank user name falls back to the address",
         R"({"imap_host":"h","username":"   ","email":" al@example.org "})",
         "h:993 al@example.org"},
        {"missing user name, empty address", R"({"imap_host":"h","email":""})", "h:993 "},
        {"no user name and no address", R"({"imap_host":"h","username":" "})",
         "account has no IMAP login name"},
        {"address not a text", R"({"imap_host":"h","email":7})", "account has no IMAP login name"},
        {"blank host", R"({"imap_host":" \t","username":"al"})", "account has no IMAP server"},
        {"host not a text", R"({"imap_host":1,"username":"al"})", "account has no IMAP server"},
        {"config not an object", "null", "account has no IMAP server"},
    };
    for (const Case& c : cases) {
        const auto target = imap_target_from_config(config(c.config));
        const std::string seen =
            target ? target->host + ":" + std::to_string(target->port) + " " + target->login_name
                   : target.error();
        // The case name tells which row failed.
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

TEST(DavTargetFromConfig, TakesTheUrlKeyOfTheAccountType) {
    struct Case {
        const char* type_id;
        const char* config;
        std::string expected;  // "url user", "url -" without user name, or the failure text
    };
    // webdav reads base_url and caldav reads server_url, so a webdav account with only server_url
    // fails. The user name is kept as stored, spaces included. An empty string stays empty, while
    // null means no user name and shows as "-".
    const Case cases[] = {
        {"webdav", R"({"base_url":"https://a/","server_url":"https://b/","username":" u "})",
         "https://a/  u "},
        {"caldav", R"({"base_url":"https://a/","server_url":"https://b/","username":""})",
         "https://b/ "},
        {"nextcloud", R"({"server_url":"https://b/","username":"u"})", "https://b/ u"},
        {"nextcloud", R"({"server_url":"https://b/","username":null})", "https://b/ -"},
        {"webdav", R"({"server_url":"https://b/","username":"u"})", "account has no server URL"},
        {"caldav", R"({"server_url":42,"username":"u"})", "account has no server URL"},
    };
    for (const Case& c : cases) {
        const auto target = dav_target_from_config(c.type_id, config(c.config));
        // value_or("-") tells an absent user name from an empty one.
        const std::string seen =
            target ? target->server_url + " " + target->username.value_or("-") : target.error();
        EXPECT_EQ(seen, c.expected) << c.type_id << " " << c.config;
    }
}

class ProbeAccountConfigTest : public probe_test::LoopbackTest {};

TEST_F(ProbeAccountConfigTest, ChecksEachAccountTypeWithItsOwnProtocol) {
    // Speaks IMAP over TLS, or answers any HTTP request with 207.
    auto server = fake([](FakeConnection& c) {
        // Both fakes start TLS before anything else. The IMAP fake accepts the login as A1, then
        // answers the next line, the sign-out, as A2.
        if (!c.start_tls()) {
            return;
        }
        if (c.send("* OK ready\r\n") && c.read_line() && c.send("A1 OK Logged in\r\n")) {
            c.read_line();
            c.send("A2 OK bye\r\n");
        }
    });
    // Any HTTP request gets 207 Multi-Status with an empty body; the DAV probe counts that as
    // success.
    auto dav = fake([](FakeConnection& c) {
        if (c.start_tls() && c.read_http_request()) {
            c.send("HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\n\r\n");
        }
    });
    ASSERT_NE(server, nullptr);
    ASSERT_NE(dav, nullptr);
    const std::string imap_port = std::to_string(server->port());
    // webdav, caldav and nextcloud all point at the same fake, under /dav/.
    const std::string dav_url = "https://localhost:" + std::to_string(dav->port()) + "/dav/";
    struct Case {
        const char* type_id;
        std::string config;
        std::string expected;
    };
    // The email row expects success with "imap_tls" false, so IMAP is TLS from the first byte.
    // carddav is refused, and so is "Email", because the type id is matched in its exact case.
    const Case cases[] = {
        // TLS from the first byte, whatever "imap_tls" says.
        {"email",
         R"({"imap_host":"localhost","imap_port":)" + imap_port +
             R"(,"imap_tls":false,"username":"al"})",
         "ok: IMAP sign-in succeeded"},
        {"webdav", R"({"base_url":")" + dav_url + R"(","username":"u"})",
         "ok: Server accepted the signed-in DAV request"},
        {"caldav", R"({"server_url":")" + dav_url + R"(","username":"u"})",
         "ok: Server accepted the signed-in DAV request"},
        {"nextcloud", R"({"server_url":")" + dav_url + R"(","username":"u"})",
         "ok: Server accepted the signed-in DAV request"},
        {"carddav", R"({"server_url":")" + dav_url + R"(","username":"u"})",
         "error: unsupported account type"},
        {"Email", R"({"imap_host":"localhost"})", "error: unsupported account type"},
    };
    for (const Case& c : cases) {
        // Every case probes with the same secret and the fixture's test CA.
        const auto outcome = probe_account_config(c.type_id, config(c.config), SecretString("pw"),
                                                  trusting_test_ca(2s));
        EXPECT_EQ(describe(outcome), c.expected) << c.type_id;
    }
}

}  // namespace
