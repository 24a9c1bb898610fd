#pragma once

#include <optional>
#include <string_view>

#include "secret/secret_string.hpp"

// The few IMAP4rev1 forms the sign-in check writes and reads.
namespace settings::account_probe::imap {

// Appends `text` as a quoted string, escaping '"' and '\'. False, with `out` unchanged, when
// `text` holds CR, LF or NUL, which no quoted string can carry.
bool append_quoted(mirn::secret::SecretString& out, std::string_view text);

// "<tag> LOGIN <login> <secret>\r\n" with both arguments quoted, or nothing when an argument
// cannot be quoted.
std::optional<mirn::secret::SecretString> login_command(std::string_view tag,
                                                        std::string_view login,
                                                        const mirn::secret::SecretString& secret);

// True for an untagged OK status response ("* OK ..."): the only greeting that lets a client
// sign in. PREAUTH and BYE greetings are not.
bool is_ok_greeting(std::string_view line);

enum class Response {
    untagged,      // "* ..." data or status
    continuation,  // "+ ..."
    tagged_ok,
    tagged_no,
    tagged_bad,
    unparsable,  // anything else, a response to another tag included
};

// Classifies one response line (without CRLF) for a command sent with `tag`.
Response classify_response(std::string_view line, std::string_view tag);

}  // namespace settings::account_probe::imap
