// What services and helpers say, as a page quotes it: what each program this one reads writes
// when something fails, byte for byte, and the one line in words a page shows of it.

#include "bounded_text/bounded_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirn::bounded_text {
namespace {

// quoted_message keeps one line of words from a program's error output. Later lines of hints are
// dropped, and a traceback is reduced to the reason on its last line without the exception name
// and errno. Known pkexec, TLS and connection messages become fixed phrases, while unknown TLS
// reasons are kept behind a prefix. Blanks collapse, terminal escapes and controls go, and bytes
// that are not UTF-8 become U+FFFD.
TEST(QuotedMessage, EveryHelpersTextIsOneLineInWords) {
    struct Case {
        const char* name;
        std::string said;
        std::string quoted;
    };
    // The last case shows that pkexec's closing notice counts as no words, so text of only blanks
    // and that notice gives an empty string.
    const std::vector<Case> cases = {
        {"one line stays as said", "no space left on device", "no space left on device"},
        {"systemctl's hint to run another program",
         "Job for mirn-update-policy@metered-allow.service failed because the control process "
         "exited with error code.\nSee \"systemctl status mirn-update-policy@metered-allow.service\" "
         "and \"journalctl -xeu mirn-update-policy@metered-allow.service\" for details.\n",
         "Job for mirn-update-policy@metered-allow.service failed because the control process "
         "exited with error code."},
        {"a pointer to a web page after the reason",
         "failed to write-firmware: the dock lost power\n\x1b[1mSee https://example.org/docs for "
         "more information.\x1b[0m\n",
         "failed to write-firmware: the dock lost power"},
        {"a traceback by the fault it names",
         "Traceback (most recent call last):\n  File \"/usr/libexec/mirn-update-policy\", line 12, "
         "in <module>\n    main()\nPermissionError: [Errno 13] Permission denied: "
         "'/var/lib/mirn/update-policy'\n",
         "Permission denied: '/var/lib/mirn/update-policy'"},
        {"pkexec refused",
         "Error executing command as another user: Not authorized\n\nThis incident has been "
         "reported.\n",
         "administrator approval was not granted"},
        {"pkexec dismissed", "Error executing command as another user: Request dismissed\n",
         "the request for administrator approval was dismissed"},
        {"OpenSSL's code and routine",
         "OpenSSL/3.0.19: error:0A00010B:SSL routines::wrong version number",
         "the server did not answer with a secure connection"},
        {"an OpenSSL reason not known here",
         "OpenSSL/3.0.19: error:0A000086:SSL routines::bad key share",
         "the secure connection failed: bad key share"},
        {"libcurl's connect with its milliseconds",
         "Failed to connect to localhost port 8443 after 0 ms: Connection refused",
         "could not connect to localhost port 8443: connection refused"},
        {"libcurl's time limit", "Operation timed out after 300001 milliseconds with 0 bytes received",
         "the server did not answer in time"},
        {"libcurl's connection reset while receiving", "Recv failure: Connection reset by peer",
         "the server closed the connection"},
        {"libcurl's broken pipe while sending", "Send failure: Broken pipe",
         "the server closed the connection"},
        {"libcurl's other receive failure", "Recv failure: Network is unreachable",
         "the connection broke: network is unreachable"},
        {"libcurl's empty reply", "Empty reply from server",
         "the server closed the connection without answering"},
        {"libcurl's certificate",
         "SSL certificate problem: unable to get local issuer certificate",
         "the server's certificate could not be verified: unable to get local issuer certificate"},
        {"lines joined, blanks and terminal colours gone",
         "  \x1b[0;1;31mcould not read\x1b[0m the policy\r\n\t  file is empty  \n\n",
         "could not read the policy file is empty"},
        {"bytes that are no UTF-8 replaced, controls dropped", "bad\xff byte\x07",
         "bad\xEF\xBF\xBD byte"},
        {"nothing in words left", "\n  \nThis incident has been reported.\n", ""},
    };
    // The case name is streamed into the failure message so a mismatch says which case failed.
    for (const Case& c : cases) {
        EXPECT_EQ(quoted_message(c.said), c.quoted) << c.name;
    }
}

TEST(QuotedMessage, ALongTextIsCutAndASilentOneGivesTheFallback) {
    const std::string quoted = quoted_message(std::string(2000, 'e'));
    // A text of 2000 characters is cut to kQuotedLimit - 1 of them, followed by kEllipsis.
    EXPECT_EQ(quoted, std::string(kQuotedLimit - 1, 'e') + std::string(kEllipsis));
    // A text of only blanks gives the fallback; one with words gives the words, with the trailing
    // newline dropped.
    EXPECT_EQ(quoted_message_or(" \n", "update service failed"), "update service failed");
    EXPECT_EQ(quoted_message_or("disk full\n", "update service failed"), "disk full");
}

TEST(HelperMessage, KeepsTheWordsAndTheFirst512Characters) {
    // A helper's reason of 405 characters after pkexec's own line reaches the page whole.
    const std::string reason = "the policy could not be written: " + std::string(372, 'r');
    // pkexec's line becomes its fixed phrase, joined by one space to the helper's own reason on
    // the next line, and the closing notice is dropped.
    EXPECT_EQ(helper_message("Error executing command as another user: Not authorized\n" + reason +
                             "\nThis incident has been reported.\n"),
              "administrator approval was not granted " + reason);
    // Leading blanks go first, then the text is cut to exactly kHelperQuotedLimit characters with
    // no ellipsis, unlike quoted_message.
    EXPECT_EQ(helper_message("  " + std::string(2000, 'e')), std::string(kHelperQuotedLimit, 'e'));
    // Code points, not bytes; a cut just after a blank leaves none at the end.
    std::string wide;
    for (int i = 0; i < 600; ++i) wide += "\u00e9";
    // Cutting 600 two-byte é to kHelperQuotedLimit of them gives twice that many bytes, so the cut
    // counts code points.
    EXPECT_EQ(helper_message(wide).size(), 2 * kHelperQuotedLimit);
    // 511 e plus the blank make 512 characters, so the cut ends on that blank, which is trimmed,
    // leaving 511.
    EXPECT_EQ(helper_message(std::string(511, 'e') + " and more"), std::string(511, 'e'));
    // The input holds only blank lines, so the fallback is returned.
    EXPECT_EQ(helper_message_or("\n  \n", "the helper failed"), "the helper failed");
}

}  // namespace
}  // namespace mirn::bounded_text
