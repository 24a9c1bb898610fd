#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirn_net {

// An absolute URL, parsed and normalised.
struct ParsedUrl {
    std::string text;              // the normalised URL
    std::string scheme;            // lower case
    bool has_credentials = false;  // a non-empty user name or password
};

// Parses an absolute URL with a scheme and a host; relative references, empty text and
// malformed URLs give nothing.
std::optional<ParsedUrl> parse_absolute_url(std::string_view text);

}  // namespace mirn_net
