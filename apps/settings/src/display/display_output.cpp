/*
 * Turns the hardware snapshot's output descriptors into the Displays section's DisplayOutput
 * records, and those records back into the capability records that configuration validation needs.
 * display_outputs builds one record per descriptor through make_display_output and then orders
 * them; load_display_outputs does the same for a freshly loaded snapshot. The mode helpers pass an
 * output's mode list to the hardware matching functions, and output_key builds per-connector
 * control-document keys.
 */
#include "display/display_output.hpp"

#include <algorithm>

namespace settings::display {

namespace hw = mirn::settings_store::hardware;

DisplayOutput make_display_output(const hw::OutputDescriptor& descriptor) {
    // With no display name the connector stands in, so model is never empty when the connector is
    // not.
    const std::string& model =
        descriptor.display_name.empty() ? descriptor.connector : descriptor.display_name;
    // A built-in output shows the fixed name, while model still keeps the real name or connector.
    std::string name = descriptor.built_in ? std::string(kBuiltInDisplayName) : model;
    if (const auto qualifier = descriptor.card_qualifier()) name += " · " + *qualifier;
    return DisplayOutput{
        .name = std::move(name),
        .connector = descriptor.connector,
        .model = model,
        .modes = descriptor.modes,
        .profile_ids = descriptor.profile_ids,
        .hdr_note = descriptor.hdr_note,
        .vrr_note = descriptor.vrr_note,
        .current_mode = descriptor.current_mode,
        .profile_names = descriptor.profile_names,
        .connected = descriptor.connected,
        .built_in = descriptor.built_in,
        .hdr_available = descriptor.hdr_available,
        .hdr_advertised = descriptor.hdr_advertised,
        .vrr_available = descriptor.vrr_available,
        .vrr_advertised = descriptor.vrr_advertised,
    };
}

std::vector<DisplayOutput> display_outputs(const hw::DisplayHardwareSnapshot& snapshot) {
    std::vector<DisplayOutput> outputs;
    // A snapshot without descriptors yields an empty list rather than an error.
    if (!snapshot.outputs) return outputs;
    outputs.reserve(snapshot.outputs->size());
    for (const auto& descriptor : *snapshot.outputs) {
        outputs.push_back(make_display_output(descriptor));
    }
    // std::string compares byte by byte, a prefix first.
    std::ranges::stable_sort(outputs, [](const DisplayOutput& a, const DisplayOutput& b) {
        // Built-in is compared before connection, so a disconnected built-in output still sorts
        // ahead of a connected external one.
        if (a.built_in != b.built_in) return a.built_in;
        if (a.connected != b.connected) return a.connected;
        return a.name < b.name;
    });
    return outputs;
}

std::vector<DisplayOutput> load_display_outputs() {
    return display_outputs(hw::DisplayHardwareSnapshot::load());
}

std::vector<hw::OutputCapabilities> output_capabilities(std::span<const DisplayOutput> outputs) {
    std::vector<hw::OutputCapabilities> capabilities;
    capabilities.reserve(outputs.size());
    for (const auto& output : outputs) {
        capabilities.push_back(hw::OutputCapabilities{
            .connector = output.connector,
            .model = output.model,
            .modes = output.modes,
            .profile_ids = output.profile_ids,
            .hdr_available = output.hdr_available,
            .vrr_available = output.vrr_available,
        });
    }
    return capabilities;
}

std::optional<hw::Resolution> largest_common_mode(const DisplayOutput& source,
                                                  const DisplayOutput& target) {
    return hw::largest_common_mode(source.modes, target.modes);
}

std::optional<OutputMode> best_refresh_mode(const DisplayOutput& output, std::uint32_t width,
                                            std::uint32_t height) {
    return hw::best_refresh_mode(output.modes, hw::Resolution{width, height});
}

// For example, output_key("DP-1", "scale") gives "display.output.DP-1.scale"; the connector is
// appended unescaped.
std::string output_key(std::string_view connector, std::string_view field) {
    std::string key = "display.output.";
    key.append(connector).append(".").append(field);
    return key;
}

}  // namespace settings::display
