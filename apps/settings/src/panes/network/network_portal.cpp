/*
 * Checks a captive portal's sign-in address before passing it to an opener, turns the file
 * chooser's result into a CaAnswer, and builds the opener that goes through the session's desktop
 * portal. open_sign_in_page first passes on an earlier failure unchanged. It then refuses any
 * address bad_address faults, and only then calls the opener it was given. portal_page_opener is
 * the live opener, but any PageOpener can be passed in its place.
 */
#include "panes/network/network_portal.hpp"

#include <algorithm>

#include "collab/utf8.hpp"

namespace settings::panes::network {
namespace {

// Letters, digits, '+', '-' and '.' are allowed in a scheme; the first character is also required
// to be a letter by the caller.
bool scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '-' || c == '.';
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char so bytes above 127 reach std::tolower as non-negative values.
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The address's problem, when it is not an http or https address with a host.
std::optional<std::string> bad_address(std::string_view uri) {
    const std::size_t colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(uri.front())) ||
        !std::ranges::all_of(uri.substr(0, colon), scheme_char)) {
        return "relative URL without a base";
    }
    const std::string scheme = lower(uri.substr(0, colon));
    if (scheme != "http" && scheme != "https") {
        return "only http and https sign-in pages are opened";
    }
    std::string_view rest = uri.substr(colon + 1);
    if (!rest.starts_with("//")) return "empty host";
    rest.remove_prefix(2);
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty() || host.find_first_of(" \t\r\n<>\"\\^`{|}") != std::string_view::npos) {
        return "empty host";
    }
    // This whitespace check covers the whole address, path and query included. It runs after the
    // host checks, so a space inside the host reports "empty host" instead.
    if (uri.find_first_of(" \t\r\n") != std::string_view::npos) return "invalid character";
    return std::nullopt;
}

}  // namespace

std::expected<void, std::string> open_sign_in_page(const std::expected<std::string, std::string>& uri,
                                                   const PageOpener& open, std::stop_token stop) {
    // A failure to obtain the address keeps its own text, without the "bad url: " prefix.
    if (!uri) return std::unexpected(uri.error());
    if (auto problem = bad_address(*uri)) return std::unexpected("bad url: " + *problem);
    return open(*uri, std::move(stop));
}

CaAnswer ca_answer(const std::expected<std::vector<mirn::portal_xdg::ChosenFile>,
                                       mirn::portal_xdg::PortalError>& chosen) {
    // Only the first chosen file is looked at. An empty list, or a first file with no local path,
    // counts as no choice rather than a failure.
    if (!chosen) return ChooserFailed{chosen.error().display()};
    if (chosen->empty() || !chosen->front().path) return NoChoice{};
    // The field holds text: a path that is not UTF-8 could not be stored or shown as it is.
    if (!mirn::collab::utf8::is_valid(*chosen->front().path)) {
        return ChooserFailed{std::string(kCaPathNotText)};
    }
    return *chosen->front().path;
}

PageOpener portal_page_opener() {
    return [](const std::string& uri, std::stop_token stop) -> std::expected<void, std::string> {
        // The portal client is fetched on each call, not when the opener is built.
        auto opened = mirn::portal_xdg::PortalClient::session().open_uri(uri, std::move(stop));
        if (!opened) {
            return std::unexpected("could not open browser through the desktop portal: " +
                                   opened.error().display());
        }
        return {};
    };
}

}  // namespace settings::panes::network
