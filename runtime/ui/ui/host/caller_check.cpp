/*
 * Decides whether a bus caller's user id may use the host, returning the refusal text to send
 * back.
 */
#include "ui/host/caller_check.hpp"

#include <fmt/format.h>

namespace mirn::ui::host {

std::expected<void, std::string> check_caller(std::optional<uid_t> caller, uid_t own) {
    if (!caller) {
        return std::unexpected(std::string("the caller's user id could not be determined"));
    }
    if (*caller != own) {
        return std::unexpected(fmt::format(
            "user {} may not drive this program; it serves only user {}", *caller, own));
    }
    return {};
}

}  // namespace mirn::ui::host
