#include "account_probe/imap_protocol.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace imap = settings::account_probe::imap;
using mirn::secret::SecretString;

TEST(ImapLoginCommand, QuotesBothArgumentsAndRefusesLineBreaks) {
    struct Case {
        const char* name;
        std::string login;
        std::string secret;
        const char* expected;  // null: refused
    };
    const Case cases[] = {
        {"plain", "alice", "s3cret", "A1 LOGIN \"alice\" \"s3cret\"\r\n"},
        {"spaces", "alice smith", "two words", "A1 LOGIN \"alice smith\" \"two words\"\r\n"},
        {"quote and backslash escaped", "a\"b", "c\\d\"", "A1 LOGIN \"a\\\"b\" \"c\\\\d\\\"\"\r\n"},
        {"empty secret", "alice", "", "A1 LOGIN \"alice\" \"\"\r\n"},
        {"utf-8 as is", "j\xC3\xB6rg", "p\xC3\xA4ss",
         "A1 LOGIN \"j\xC3\xB6rg\" \"p\xC3\xA4ss\"\r\n"},
        {"line feed in login", "ali\nce", "s3cret", nullptr},
        {"carriage return in secret", "alice", "s3\rcret", nullptr},
        {"nul in secret", "alice", std::string("s3\0cret", 7), nullptr},
    };
    for (const Case& c : cases) {
        const auto command = imap::login_command("A1", c.login, SecretString(c.secret));
        if (c.expected == nullptr) {
            EXPECT_FALSE(command.has_value()) << c.name;
        } else {
            ASSERT_TRUE(command.has_value()) << c.name;
            EXPECT_EQ(command->view(), c.expected) << c.name;
        }
    }
}

TEST(ImapGreeting, OnlyAnUntaggedOkLetsTheClientSignIn) {
    struct Case {
        const char* line;
        bool accepted;
    };
    const Case cases[] = {
        {"* OK Dovecot ready.", true},
        {"* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] ready", true},
        {"* ok lower case", true},
        {"* OK", true},
        {"* PREAUTH already signed in", false},
        {"* BYE too busy", false},
        {"* OKAY", false},
        {"OK no star", false},
        {"*  OK two spaces", false},
        {"A1 OK tagged", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(imap::is_ok_greeting(c.line), c.accepted) << c.line;
    }
}

TEST(ImapResponse, ClassifiesLinesForOneTag) {
    struct Case {
        const char* line;
        imap::Response expected;
    };
    const Case cases[] = {
        {"* CAPABILITY IMAP4rev1", imap::Response::untagged},
        {"* BYE logging out", imap::Response::untagged},
        {"+ ready", imap::Response::continuation},
        {"+", imap::Response::continuation},
        {"A1 OK Logged in", imap::Response::tagged_ok},
        {"A1 ok", imap::Response::tagged_ok},
        {"A1 NO [AUTHENTICATIONFAILED] Authentication failed.", imap::Response::tagged_no},
        {"A1 BAD Error in IMAP command", imap::Response::tagged_bad},
        {"A2 OK another tag", imap::Response::unparsable},
        {"A11 OK longer tag", imap::Response::unparsable},
        {"A1 MAYBE", imap::Response::unparsable},
        {"A1", imap::Response::unparsable},
        {"", imap::Response::unparsable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(imap::classify_response(c.line, "A1"), c.expected) << c.line;
    }
}

}  // namespace
