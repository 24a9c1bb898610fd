#include "panes/network/network_access.hpp"

#include <utility>

#include "os_actions/network/network.hpp"

namespace settings {

namespace {

std::expected<bool, std::string> wired_present() {
    auto wired = mirn::os_actions::network::get_wired();
    if (!wired) return std::unexpected(std::move(wired.error().message));
    return wired->has_value();
}

}  // namespace

NetworkAccess live_network_access() { return {wired_present}; }

}  // namespace settings
