/*
 * Parses and normalises an absolute URL with libcurl's URL API. part() reads one component, and
 * TextFree frees libcurl's copy of it. UrlFree releases the handle on every return path.
 * parse_absolute_url keeps the normalised text and the scheme, and records whether a non-empty
 * user name or password was present.
 */
#include "mirn_net/url.hpp"

#include <curl/curl.h>

#include <memory>

#include "mirn_net/curl_setup.hpp"

namespace mirn_net {
namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
    void operator()(char* text) const { curl_free(text); }
};

// The part's text, or nothing when the URL lacks it.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* raw = nullptr;
    // A failed get and a null result both count as an absent part.
    if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<char, TextFree> owned(raw);
    return std::string(raw);
}

}  // namespace

std::optional<ParsedUrl> parse_absolute_url(std::string_view text) {
    // An embedded NUL would cut the text short at c_str(), so such text is refused before libcurl
    // sees it.
    if (text.empty() || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    detail::ensure_curl_initialised();
    const std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url) {
        return std::nullopt;
    }
    const std::string owned(text);
    // CURLU_NON_SUPPORT_SCHEME lets schemes that libcurl cannot fetch parse as well.
    if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK) {
        return std::nullopt;
    }
    auto normalised = part(url.get(), CURLUPART_URL);
    auto scheme = part(url.get(), CURLUPART_SCHEME);
    auto host = part(url.get(), CURLUPART_HOST);
    // A URL with no host, or with an empty one, is refused here.
    if (!normalised || !scheme || !host || host->empty()) {
        return std::nullopt;
    }
    const auto user = part(url.get(), CURLUPART_USER);
    const auto password = part(url.get(), CURLUPART_PASSWORD);
    ParsedUrl parsed;
    parsed.text = std::move(*normalised);
    parsed.scheme = std::move(*scheme);
    parsed.has_credentials = (user && !user->empty()) || (password && !password->empty());
    return parsed;
}

}  // namespace mirn_net
