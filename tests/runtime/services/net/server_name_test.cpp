/*
 * Checks parse_server_name against a table of inputs. An accepted input yields a kind, dns or ip,
 * and keeps its text exactly as given, trailing dot included. Spaces, brackets, a port, an empty
 * or hyphen-led label, an invalid dotted address and an embedded nul are all refused.
 */
#include "net/server_name.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using mirn::net::ServerName;

TEST(ServerName, AcceptsHostNamesAndAddressLiteralsOnly) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<ServerName::Kind> expected;
    };
    // 64 characters is one more than a DNS label may hold, so this label alone makes the name
    // invalid.
    const std::string long_label(64, 'a');
    const Case cases[] = {
        {"dns name", "imap.example.org", ServerName::Kind::dns},
        {"single label", "localhost", ServerName::Kind::dns},
        {"fully qualified", "example.org.", ServerName::Kind::dns},
        {"underscore and hyphen", "mail_1.my-host.example", ServerName::Kind::dns},
        {"ipv4", "127.0.0.1", ServerName::Kind::ip},
        {"ipv6", "::1", ServerName::Kind::ip},
        {"ipv6 in brackets", "[::1]", std::nullopt},
        {"leading space", " imap.example.org", std::nullopt},
        {"trailing space", "imap.example.org ", std::nullopt},
        {"empty", "", std::nullopt},
        {"empty label", "a..b", std::nullopt},
        {"leading hyphen", "-a.example", std::nullopt},
        {"inner space", "exa mple.org", std::nullopt},
        {"port attached", "example.org:993", std::nullopt},
        {"label too long", long_label + ".example", std::nullopt},
        {"numeric but no address", "1.2.3.999", std::nullopt},
        {"embedded nul", std::string("example.org\0.evil", 17), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = mirn::net::parse_server_name(c.text);
        // ASSERT stops the loop at the first case whose acceptance differs, so kind and text are
        // checked only for names that parsed.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.name;
        if (parsed) {
            EXPECT_EQ(parsed->kind, *c.expected) << c.name;
            EXPECT_EQ(parsed->text, c.text) << c.name;
        }
    }
}

}  // namespace
