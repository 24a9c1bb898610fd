/*
 * Shortens a server URL for display by trimming scheme prefixes and trailing slashes.
 */
#include "accounts/server_display_text.hpp"

namespace settings::accounts {

std::string server_display_text(std::string_view url) {
    while (url.starts_with("https://")) url.remove_prefix(8);
    while (url.starts_with("http://")) url.remove_prefix(7);
    while (url.ends_with('/')) url.remove_suffix(1);
    return std::string(url);
}

}  // namespace settings::accounts
