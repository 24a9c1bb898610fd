#pragma once

// The captive portal's sign-in page and the CA certificate chooser, both through the desktop
// portal, as the pane's jobs run them.

#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "portal_xdg/portal_client.hpp"

namespace settings::panes::network {

// Opens an address in the person's browser; the failure's text.
using PageOpener = std::function<std::expected<void, std::string>(const std::string&, std::stop_token)>;
// Shows the file chooser with that title.
using FileChooserCall =
    std::function<std::expected<std::vector<mirn::portal_xdg::ChosenFile>,
                                mirn::portal_xdg::PortalError>(const std::string&)>;

inline constexpr std::string_view kCaChooserTitle = "Choose organization CA certificate";
inline constexpr std::string_view kCaPathNotText =
    "the file's path is not valid UTF-8; rename it or choose another file";

// Checks the sign-in address and opens it. Only "http" and "https" pages are opened: an address
// from the network must not start a program of another scheme.
std::expected<void, std::string> open_sign_in_page(const std::expected<std::string, std::string>& uri,
                                                   const PageOpener& open, std::stop_token stop);

// The chooser's answer: a path, no choice, or the failure's text.
struct NoChoice {
    bool operator==(const NoChoice&) const = default;
};
struct ChooserFailed {
    std::string text;
    bool operator==(const ChooserFailed&) const = default;
};
using CaAnswer = std::variant<std::string, NoChoice, ChooserFailed>;

// The first chosen file when it is a local one; cancelling or a remote file is no choice, and
// a path that is not valid UTF-8 is refused.
CaAnswer ca_answer(const std::expected<std::vector<mirn::portal_xdg::ChosenFile>,
                                       mirn::portal_xdg::PortalError>& chosen);

// The live opener: the session's portal.
PageOpener portal_page_opener();

}  // namespace settings::panes::network
