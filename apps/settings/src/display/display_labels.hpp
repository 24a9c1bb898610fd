#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings_store/hardware/output_mode.hpp"

// The labels through which every display setting travels in the control document and in the
// label operations of display payloads.
namespace settings::display {

using mirn::settings_store::hardware::OutputMode;
using mirn::settings_store::hardware::OutputTransform;

struct ScalePreset {
    std::string_view label;
    double factor;
};
inline constexpr std::array<ScalePreset, 5> kScalePresets{{
    {"100%", 1.0},
    {"125%", 1.25},
    {"150%", 1.5},
    {"175%", 1.75},
    {"200%", 2.0},
}};

// The preset nearest to the factor; ties go to the smaller preset.
std::string_view scale_label(double factor);
std::optional<double> scale_from_label(std::string_view label);

struct OrientationLabel {
    std::string_view label;
    OutputTransform transform;
};
inline constexpr std::array<OrientationLabel, 4> kOrientationLabels{{
    {"Landscape", OutputTransform::normal},
    {"Portrait right", OutputTransform::rotate90},
    {"Upside down", OutputTransform::rotate180},
    {"Portrait left", OutputTransform::rotate270},
}};

std::string_view orientation_label(OutputTransform transform);
std::optional<OutputTransform> orientation_from_label(std::string_view label);

struct WarmthPreset {
    std::string_view label;
    std::uint32_t kelvin;
};
inline constexpr std::array<WarmthPreset, 3> kWarmthPresets{{
    {"Subtle · 4500 K", 4500},
    {"Warm · 3700 K", 3700},
    {"Very warm · 2800 K", 2800},
}};

// The preset nearest to the colour temperature; ties go to the earlier (cooler) preset.
std::string_view warmth_label(std::uint32_t kelvin);
std::optional<std::uint32_t> warmth_from_label(std::string_view label);

// Shown when no mode is chosen and none is running.
inline constexpr std::string_view kPreferredModeLabel = "Preferred";

// The first mode whose OutputMode::label is the text.
std::optional<OutputMode> find_mode_by_label(std::span<const OutputMode> modes,
                                             std::string_view label);

// Mirror and position labels name an output by its display name; longer ones are refused
// before they reach a pane.
inline constexpr std::size_t kMaxOutputLabelBytes = 160;

inline constexpr std::string_view kExtendWorkspaceLabel = "Extend workspace";

std::string mirror_label(std::string_view output_name);

struct MirrorChoice {
    // The display name of the output to mirror; none extends the workspace.
    std::optional<std::string> output_name;
    bool operator==(const MirrorChoice&) const = default;
};
// None when the label is neither "Extend workspace" nor "Mirror " and a name.
std::optional<MirrorChoice> mirror_from_label(std::string_view label);

enum class PlacementDirection : std::uint8_t { Left, Right, Above, Below };

// "Left of <name>", "Above of <name>" ...
std::string position_label(PlacementDirection direction, std::string_view output_name);

struct Placement {
    PlacementDirection direction = PlacementDirection::Right;
    std::string output_name;
    bool operator==(const Placement&) const = default;
};
std::optional<Placement> position_from_label(std::string_view label);

inline constexpr std::string_view kSystemDefaultProfileLabel = "System default";

// "<name> · <identifier>".
std::string color_profile_label(std::string_view profile_id, std::string_view profile_name);

struct ColorProfileChoice {
    // None: the system default.
    std::optional<std::string> profile_id;
    bool operator==(const ColorProfileChoice&) const = default;
};
// "System default", or the label of one of the output's profiles; none otherwise.
std::optional<ColorProfileChoice> color_profile_from_label(
    std::string_view label, const std::map<std::string, std::string>& profile_names);

// "Active · primary", "Active" or "Disabled".
std::string_view output_status_label(bool enabled, bool primary);

}  // namespace settings::display
