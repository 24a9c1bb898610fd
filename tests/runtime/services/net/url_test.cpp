/*
 * Checks parse_absolute_url on a table of inputs. A parsed URL reports its scheme in lower case
 * and whether it carries a user name, a password or both. Text without a scheme or a host does not
 * parse.
 */
#include "net/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ParseAbsoluteUrl, ReportsSchemeAndCredentials) {
    struct Case {
        const char* name;
        const char* text;
        bool parses;
        const char* scheme;
        bool has_credentials;
    };
    const Case cases[] = {
        {"plain https", "https://dav.example.org/remote.php/dav/", true, "https", false},
        {"scheme in capitals", "HTTPS://dav.example.org/", true, "https", false},
        {"http", "http://localhost:8080/", true, "http", false},
        {"user name", "https://alice@dav.example.org/", true, "https", true},
        {"user and password", "https://alice:pw@dav.example.org/", true, "https", true},
        {"password only", "https://:pw@dav.example.org/", true, "https", true},
        {"empty", "", false, "", false},
        {"no scheme", "dav.example.org/dav", false, "", false},
        {"relative", "/remote.php/dav", false, "", false},
        {"no host", "https://", false, "", false},
    };
    for (const Case& c : cases) {
        const auto parsed = mirn::net::parse_absolute_url(c.text);
        ASSERT_EQ(parsed.has_value(), c.parses) << c.name;
        if (parsed) {
            EXPECT_EQ(parsed->scheme, c.scheme) << c.name;
            EXPECT_EQ(parsed->has_credentials, c.has_credentials) << c.name;
        }
    }
}

}  // namespace
