/*
 * Parses absolute URLs with libcurl's URL API and decides whether a URL may carry secrets.
 * parse_absolute_url gives the text to a CURLU handle, reads back the normalised URL and its parts
 * through part, and fills in a ParsedUrl. The loopback checks work on the host as ParsedUrl keeps
 * it, brackets included.
 */
#include "net/url.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <charconv>
#include <memory>

#include "net/curl_setup.hpp"

namespace mirn::net {
namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
    void operator()(char* text) const { curl_free(text); }
};

// The part's text, or nothing when the URL lacks it.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* raw = nullptr;
    // curl_url_get returns an error for a part the URL does not have, such as a missing user name;
    // both kinds of failure read as absent.
    if (curl_url_get(url, which, &raw, flags) != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<char, TextFree> owned(raw);
    return std::string(raw);
}

}  // namespace

std::optional<ParsedUrl> parse_absolute_url(std::string_view text) {
    // An embedded NUL would cut the text short once it is passed on as a C string, so such text is
    // refused instead of being parsed as a prefix.
    if (text.empty() || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    detail::ensure_curl_initialised();
    const std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url) {
        return std::nullopt;
    }
    const std::string owned(text);
    // CURLU_NON_SUPPORT_SCHEME lets the URL parse even when curl has no support for its scheme, so
    // the scheme is not limited to the ones curl can fetch.
    if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK) {
        return std::nullopt;
    }
    auto normalised = part(url.get(), CURLUPART_URL);
    auto scheme = part(url.get(), CURLUPART_SCHEME);
    auto host = part(url.get(), CURLUPART_HOST);
    if (!normalised || !scheme || !host || host->empty()) {
        return std::nullopt;
    }
    const auto user = part(url.get(), CURLUPART_USER);
    const auto password = part(url.get(), CURLUPART_PASSWORD);
    ParsedUrl parsed;
    parsed.text = std::move(*normalised);
    parsed.scheme = std::move(*scheme);
    parsed.host = std::move(*host);
    if (auto port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)) {
        std::uint16_t number = 0;
        const char* end = port->data() + port->size();
        if (std::from_chars(port->data(), end, number).ptr == end) parsed.port = number;
    }
    // A user name or password that curl reports as empty does not count as a credential.
    parsed.has_credentials = (user && !user->empty()) || (password && !password->empty());
    return parsed;
}

bool is_loopback_literal(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        const std::string inner(host.substr(1, host.size() - 2));
        in6_addr address{};
        if (inet_pton(AF_INET6, inner.c_str(), &address) != 1) return false;
        return IN6_IS_ADDR_LOOPBACK(&address);
    }
    const std::string text(host);
    in_addr address{};
    // inet_pton takes only the dotted-quad form, so "127.1" or "0x7f.1" never count.
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

bool is_https_or_loopback_http(const ParsedUrl& url) {
    if (url.scheme == "https") return true;
    return url.scheme == "http" && is_loopback_literal(url.host);
}

}  // namespace mirn::net
