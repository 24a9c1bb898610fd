#include "accounts/server_display_text.hpp"

#include <gtest/gtest.h>

namespace settings::accounts {
namespace {

TEST(ServerDisplayText, StripsLeadingSchemesThenTrailingSlashes) {
    struct Case {
        const char* url;
        const char* expected;
    };
    // Only lower-case prefixes count, and a string of nothing but slashes becomes empty.
    const Case cases[] = {
        {"https://dav.example.org/", "dav.example.org"},
        {"https://dav.example.org/remote.php/dav//", "dav.example.org/remote.php/dav"},
        {"https://https://x/", "x"},
        {"http://http://x", "x"},
        // The "https://" prefixes go first, so one behind an "http://" stays.
        {"http://https://x", "https://x"},
        {"https://http://x", "x"},
        {"ftp://x/", "ftp://x"},
        {"HTTPS://x", "HTTPS://x"},
        {"dav.example.org/path", "dav.example.org/path"},
        {"///", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(server_display_text(c.url), c.expected) << c.url;
}

}  // namespace
}  // namespace settings::accounts
