#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bounded_text/bounded_text.hpp"
#include "collab/utf8.hpp"

// A service's or a helper's text as a page quotes it. Programs write for a terminal and for
// their developers: several lines, a hint to run another program, a traceback, a library's code
// and routine names. A page has one line for it, read by a person who ran none of them, so the
// text is taken apart into lines, what only points elsewhere is left out, the jargon of the few
// libraries and helpers this program reads is said in words, and what remains is one line.
namespace mirn::bounded_text {
namespace {

constexpr std::string_view kTracebackStart = "Traceback (most recent call last):";
constexpr std::string_view kPkexecPrefix = "Error executing command as another user: ";

struct Saying {
    std::string_view said;
    std::string_view words;
};

// What pkexec says after its prefix when the person or the system did not let the helper run.
constexpr std::array<Saying, 3> kPkexecSayings = {{
    {"Not authorized", "administrator approval was not granted"},
    {"Request dismissed", "the request for administrator approval was dismissed"},
    {"No authentication agent found.", "no program is running that can ask for administrator approval"},
}};

// OpenSSL's reasons (the last field of "error:0A00010B:SSL routines::wrong version number").
constexpr std::array<Saying, 6> kTlsReasons = {{
    {"wrong version number", "the server did not answer with a secure connection"},
    {"certificate verify failed", "the server's certificate could not be verified"},
    {"unexpected eof while reading", "the server closed the secure connection"},
    {"tlsv1 alert protocol version", "the server offers no secure connection this program accepts"},
    {"unsupported protocol", "the server offers no secure connection this program accepts"},
    {"sslv3 alert handshake failure", "the server refused the secure connection"},
}};

bool blank(char byte) { return byte == ' ' || byte == '\t'; }

std::string_view trimmed_line(std::string_view line) {
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return line;
}

std::string lowered_start(std::string_view text) {
    std::string out(text);
    if (out.size() > 1 && out[0] >= 'A' && out[0] <= 'Z' && !(out[1] >= 'A' && out[1] <= 'Z')) {
        out[0] = static_cast<char>(out[0] - 'A' + 'a');
    }
    return out;
}

// The text without control characters and terminal escapes; line breaks stay.
std::string printable(std::string_view bytes) {
    const std::string text = collab::utf8::lossy(bytes);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == 0x1B) {
            // A colour or cursor sequence: ESC '[' parameters, ended by a letter.
            if (at + 1 < text.size() && text[at + 1] == '[') {
                at += 2;
                while (at < text.size() && !((text[at] >= '@' && text[at] <= '~'))) ++at;
            }
            continue;
        }
        if (byte == '\r' || byte == '\n') {
            out += '\n';
        } else if (byte == '\t') {
            out += ' ';
        } else if (byte >= 0x20 && byte != 0x7F) {
            out += text[at];
        }
    }
    return out;
}

// Lines a program adds to send the reader elsewhere; they say nothing of what happened.
bool points_elsewhere(std::string_view line) {
    if (line.starts_with("See ")) {
        const std::string_view sentence = line.ends_with('.') ? line.substr(0, line.size() - 1) : line;
        if (sentence.ends_with("for details") || sentence.ends_with("for more information")) {
            return true;
        }
    }
    if (line.starts_with("Try '") && line.ends_with("for more information.")) return true;
    return line == "This incident has been reported.";
}

bool identifier_character(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '_' || byte == '.';
}

// A traceback's last line without the exception's class ("PermissionError: [Errno 13] …").
std::string_view without_exception_class(std::string_view line) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos || colon == 0) return line;
    const std::string_view name = line.substr(0, colon);
    for (const char byte : name) {
        if (!identifier_character(byte)) return line;
    }
    if (!name.ends_with("Error") && !name.ends_with("Exception")) return line;
    std::string_view rest = trimmed_line(line.substr(colon + 2));
    if (rest.starts_with("[Errno ")) {
        const std::size_t close = rest.find("] ");
        if (close != std::string_view::npos) rest = rest.substr(close + 2);
    }
    return rest.empty() ? line : rest;
}

std::optional<std::string_view> found_saying(std::span<const Saying> sayings, std::string_view said) {
    for (const Saying& saying : sayings) {
        if (said == saying.said) return saying.words;
    }
    return std::nullopt;
}

// "Failed to connect to host port 443 after 0 ms: Connection refused".
std::optional<std::string> connect_failure(std::string_view line) {
    constexpr std::string_view kStart = "Failed to connect to ";
    if (!line.starts_with(kStart)) return std::nullopt;
    std::string_view rest = line.substr(kStart.size());
    const std::size_t reason_at = rest.find(": ");
    std::string_view where = rest.substr(0, reason_at);
    if (const std::size_t after = where.find(" after "); after != std::string_view::npos) {
        where = where.substr(0, after);
    }
    std::string words = "could not connect to " + std::string(where);
    if (reason_at != std::string_view::npos) {
        const std::string_view reason = trimmed_line(rest.substr(reason_at + 2));
        if (!reason.empty() && reason != "Couldn't connect to server") {
            words += ": " + lowered_start(reason);
        }
    }
    return words;
}

// One line said in words where it is a known one of the libraries and helpers read here.
std::string in_words(std::string_view line) {
    if (line.starts_with(kPkexecPrefix)) {
        const std::string_view rest = line.substr(kPkexecPrefix.size());
        if (auto words = found_saying(kPkexecSayings, rest)) return std::string(*words);
        return lowered_start(rest);
    }
    if (auto words = connect_failure(line)) return *words;
    if (line.starts_with("Could not resolve host: ")) {
        return "the server name " + std::string(line.substr(24)) + " could not be resolved";
    }
    if (line.starts_with("Resolving timed out after ")) {
        return "the server name could not be resolved in time";
    }
    if (line.starts_with("Connection timed out after ") ||
        line.starts_with("Operation timed out after ")) {
        return "the server did not answer in time";
    }
    // A connection the server dropped while a request or its answer was under way.
    if (line.starts_with("Recv failure: ") || line.starts_with("Send failure: ")) {
        const std::string_view reason = trimmed_line(line.substr(14));
        if (reason == "Connection reset by peer" || reason == "Broken pipe") {
            return "the server closed the connection";
        }
        return "the connection broke: " + lowered_start(reason);
    }
    if (line == "Empty reply from server") return "the server closed the connection without answering";
    if (line.starts_with("SSL certificate problem: ")) {
        return "the server's certificate could not be verified: " +
               std::string(line.substr(25));
    }
    if (line.starts_with("OpenSSL SSL_connect: ") || line.starts_with("OpenSSL SSL_read: ")) {
        return "the server closed the secure connection";
    }
    if (line.starts_with("OpenSSL/") || line.find("SSL routines:") != std::string_view::npos) {
        // "error:<code>:<library>:<routine>:<reason>": the reason is the last field.
        const std::string_view reason = trimmed_line(line.substr(line.rfind(':') + 1));
        if (auto words = found_saying(kTlsReasons, reason)) return std::string(*words);
        return "the secure connection failed: " + std::string(reason);
    }
    return std::string(line);
}

// The text as one line in words, uncut.
std::string one_line_in_words(std::string_view said) {
    const std::string text = printable(said);
    std::vector<std::string_view> lines;
    bool traceback = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = trimmed_line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || points_elsewhere(line)) continue;
        if (line.starts_with(kTracebackStart)) traceback = true;
        lines.push_back(line);
    }
    // A traceback names the fault on its last line; the rest is the program's own code.
    if (traceback && !lines.empty()) lines = {without_exception_class(lines.back())};
    std::string joined;
    for (const std::string_view line : lines) {
        if (!joined.empty()) joined += ' ';
        joined += in_words(line);
    }
    return joined;
}

// The first `limit` code points of `text`, without the blanks the cut leaves at its end.
std::string first_points(std::string_view text, std::size_t limit) {
    std::size_t points = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0U) == 0x80U) continue;
        if (points++ == limit) {
            text = text.substr(0, at);
            break;
        }
    }
    return std::string(trimmed_line(text));
}

std::string or_fallback(std::string words, std::string_view fallback) {
    if (words.empty()) return std::string(fallback);
    return words;
}

}  // namespace

std::string quoted_message(std::string_view said) {
    return shortened(one_line_in_words(said), kQuotedLimit);
}

std::string quoted_message_or(std::string_view said, std::string_view fallback) {
    return or_fallback(quoted_message(said), fallback);
}

std::string helper_message(std::string_view said) {
    return first_points(one_line_in_words(said), kHelperQuotedLimit);
}

std::string helper_message_or(std::string_view said, std::string_view fallback) {
    return or_fallback(helper_message(said), fallback);
}

}  // namespace mirn::bounded_text
