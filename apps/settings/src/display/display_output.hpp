#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings_store/hardware/display_config.hpp"
#include "settings_store/hardware/display_snapshot.hpp"
#include "settings_store/hardware/mode_match.hpp"
#include "settings_store/hardware/output_mode.hpp"

// The Displays section's record of one output of the hardware snapshot.
namespace settings::display {

using mirn::settings_store::hardware::OutputMode;

inline constexpr std::string_view kBuiltInDisplayName = "Built-in display";

struct DisplayOutput {
    // What the person sees: "Built-in display", the display's name or its connector, with the
    // card qualifier when there is one.
    std::string name;
    // The key into DisplayConfig and into control-document keys.
    std::string connector;
    std::string model;
    std::vector<OutputMode> modes;
    std::vector<std::string> profile_ids;
    std::optional<std::string> hdr_note;
    std::optional<std::string> vrr_note;
    std::optional<OutputMode> current_mode;
    std::map<std::string, std::string> profile_names;
    bool connected = false;
    bool built_in = false;
    bool hdr_available = false;
    bool hdr_advertised = false;
    bool vrr_available = false;
    bool vrr_advertised = false;

    bool operator==(const DisplayOutput&) const = default;
};

DisplayOutput make_display_output(
    const mirn::settings_store::hardware::OutputDescriptor& descriptor);

// One output per descriptor (none when the descriptors are missing), built-in first, then
// connected, then by name byte by byte; equal outputs keep the snapshot's order.
std::vector<DisplayOutput> display_outputs(
    const mirn::settings_store::hardware::DisplayHardwareSnapshot& snapshot);

// display_outputs of a freshly loaded hardware snapshot.
std::vector<DisplayOutput> load_display_outputs();

// What DisplayConfig::validate_for needs of each output, in order.
std::vector<mirn::settings_store::hardware::OutputCapabilities> output_capabilities(
    std::span<const DisplayOutput> outputs);

// The resolution two mirrored outputs share.
std::optional<mirn::settings_store::hardware::Resolution> largest_common_mode(
    const DisplayOutput& source, const DisplayOutput& target);

// The output's fastest mode of that size.
std::optional<OutputMode> best_refresh_mode(const DisplayOutput& output, std::uint32_t width,
                                            std::uint32_t height);

// The control-document key of one output setting: "display.output.<connector>.<field>".
std::string output_key(std::string_view connector, std::string_view field);

}  // namespace settings::display
