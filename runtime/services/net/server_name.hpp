#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirn::net {

// The name a TLS client checks the server's certificate against.
struct ServerName {
    enum class Kind { dns, ip };
    Kind kind;
    std::string text;  // the DNS name as given, or the address literal
};

// A DNS name (letters, digits, hyphens and underscores in dot-separated labels) or an IPv4 or
// IPv6 address literal (IPv6 without brackets). Anything else, surrounding white space
// included, is not a server name.
std::optional<ServerName> parse_server_name(std::string_view text);

}  // namespace mirn::net
