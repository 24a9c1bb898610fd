#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirn::net {

// An absolute URL, parsed and normalised.
struct ParsedUrl {
    std::string text;              // the normalised URL
    std::string scheme;            // lower case
    std::string host;              // as written in the URL; an IPv6 literal keeps its brackets
    std::uint16_t port = 0;        // the given port, else the scheme's usual one (0 when none)
    bool has_credentials = false;  // a non-empty user name or password
};

// Whether `host` (as ParsedUrl holds it) is an IP literal of the loopback network: one in
// 127.0.0.0/8, or ::1. A host name never is, "localhost" included.
bool is_loopback_literal(std::string_view host);

// Whether a password or key may be sent to `url`: over https, or over plain http only to a
// loopback IP literal, where it never leaves this device.
bool is_https_or_loopback_http(const ParsedUrl& url);

// Parses an absolute URL with a scheme and a host; relative references, empty text and
// malformed URLs give nothing.
std::optional<ParsedUrl> parse_absolute_url(std::string_view text);

}  // namespace mirn::net
