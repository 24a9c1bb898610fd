/*
 * Looks up one output of a hardware snapshot by connector for a per-output request, refusing with
 * one message when the snapshot has no outputs and another when none matches.
 */
#include "display/live_output.hpp"

#include <algorithm>

namespace settings::display {

std::expected<mirn::settings_store::hardware::OutputDescriptor, std::string>
require_live_display_output(const mirn::settings_store::hardware::DisplayHardwareSnapshot& snapshot,
                            std::string_view connector) {
    if (!snapshot.outputs) return std::unexpected(std::string(kLiveCapabilitiesUnavailable));
    const auto found = std::ranges::find(
        *snapshot.outputs, connector, &mirn::settings_store::hardware::OutputDescriptor::connector);
    if (found == snapshot.outputs->end()) return std::unexpected(std::string(kDisplayOutputGone));
    return *found;
}

}  // namespace settings::display
