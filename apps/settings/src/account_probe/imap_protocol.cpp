/*
 * Builds the one command the sign-in check sends, an IMAP LOGIN with both arguments as quoted
 * strings, and reads the lines that come back. It has two readers: a greeting check, and a
 * classifier that tests one response line against the command's tag. The command is built directly
 * in a SecretString, so the secret is written only into that buffer. Both readers match a prefix
 * and then compare the status word without regard to case, so "ok" and "OK" classify alike.
 */
#include "account_probe/imap_protocol.hpp"

#include <cctype>

namespace settings::account_probe::imap {
namespace {

// Compares byte by byte after ASCII upper-casing. The cast to unsigned char keeps toupper defined
// for bytes above 0x7F.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The status word after `prefix`, when the line is `prefix` + word + (end or space).
std::string_view status_word(std::string_view line, std::string_view prefix) {
    if (!line.starts_with(prefix)) {
        return {};
    }
    line.remove_prefix(prefix.size());
    // When there is no space, find returns npos and substr takes the rest of the line. So "* OK"
    // and "* OK ready" both give "OK".
    return line.substr(0, line.find(' '));
}

}  // namespace

bool append_quoted(mirn::secret::SecretString& out, std::string_view text) {
    // The explicit length 3 makes the NUL part of the set; a plain literal would end before it.
    // The check runs before the first push_back, so `out` is left unchanged on refusal.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        return false;
    }
    out.push_back('"');
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return true;
}

std::optional<mirn::secret::SecretString> login_command(std::string_view tag,
                                                        std::string_view login,
                                                        const mirn::secret::SecretString& secret) {
    mirn::secret::SecretString command;
    // Room for the worst case (every byte escaped) so that the secret is never copied by growth.
    command.reserve(tag.size() + 2 * (login.size() + secret.size()) + 16);
    command.append(tag);
    command.append(" LOGIN ");
    if (!append_quoted(command, login)) {
        // On refusal the partly built command, which may already hold the login, is dropped along
        // with the nullopt.
        return std::nullopt;
    }
    command.push_back(' ');
    if (!append_quoted(command, secret.view())) {
        return std::nullopt;
    }
    command.append("\r\n");
    return command;
}

bool is_ok_greeting(std::string_view line) {
    // Only an untagged line can pass. "* PREAUTH" and "* BYE" give a word other than OK, and a
    // line that does not start with "* " gives an empty word.
    return equals_ignoring_case(status_word(line, "* "), "OK");
}

Response classify_response(std::string_view line, std::string_view tag) {
    if (line.starts_with("* ")) {
        return Response::untagged;
    }
    if (line == "+" || line.starts_with("+ ")) {
        return Response::continuation;
    }
    // The size test comes before indexing. A space must follow the tag directly: with tag "a1",
    // the line "a12 OK" fails because line[2] is '2'.
    if (line.size() <= tag.size() || line[tag.size()] != ' ' || !line.starts_with(tag)) {
        return Response::unparsable;
    }
    // The prefix handed in is the tag plus its space, so the status word starts right after them.
    const std::string_view word = status_word(line, line.substr(0, tag.size() + 1));
    if (equals_ignoring_case(word, "OK")) {
        return Response::tagged_ok;
    }
    if (equals_ignoring_case(word, "NO")) {
        return Response::tagged_no;
    }
    if (equals_ignoring_case(word, "BAD")) {
        return Response::tagged_bad;
    }
    return Response::unparsable;
}

}  // namespace settings::account_probe::imap
