/*
 * Converts display settings to and from the labels a person sees. Scale factors and colour
 * temperatures map to the nearest preset's label, and orientations map to a fixed label. Mirror,
 * position and colour-profile choices become composed text, which the matching from_label function
 * parses back. Every from_label function answers none for text it does not recognise.
 */
#include "display/display_labels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace settings::display {
namespace {

constexpr std::string_view kMirrorPrefix = "Mirror ";
constexpr std::string_view kPositionJoint = " of ";

struct DirectionWord {
    std::string_view word;
    PlacementDirection direction;
};
constexpr std::array<DirectionWord, 4> kDirectionWords{{
    {"Left", PlacementDirection::Left},
    {"Right", PlacementDirection::Right},
    {"Above", PlacementDirection::Above},
    {"Below", PlacementDirection::Below},
}};

}  // namespace

// A linear scan that keeps the first preset at the smallest distance, and ties keep the earlier
// preset. With adjacent presets 1.0 and 1.5, a factor of 1.25 gets the 1.0 label.
std::string_view scale_label(double factor) {
    const ScalePreset* nearest = &kScalePresets.front();
    for (const auto& preset : kScalePresets) {
        if (std::abs(preset.factor - factor) < std::abs(nearest->factor - factor)) {
            nearest = &preset;
        }
    }
    return nearest->label;
}

// Only an exact label matches; there is no nearest-preset search in this direction.
std::optional<double> scale_from_label(std::string_view label) {
    const auto found = std::ranges::find(kScalePresets, label, &ScalePreset::label);
    if (found == kScalePresets.end()) return std::nullopt;
    return found->factor;
}

// A transform missing from the table falls back to the first label instead of answering nothing.
std::string_view orientation_label(OutputTransform transform) {
    const auto found =
        std::ranges::find(kOrientationLabels, transform, &OrientationLabel::transform);
    return found == kOrientationLabels.end() ? kOrientationLabels.front().label : found->label;
}

std::optional<OutputTransform> orientation_from_label(std::string_view label) {
    const auto found = std::ranges::find(kOrientationLabels, label, &OrientationLabel::label);
    if (found == kOrientationLabels.end()) return std::nullopt;
    return found->transform;
}

// The difference is taken in long long so the unsigned subtraction cannot wrap: 4000 against a
// 6500 preset gives 2500. As with scale, ties keep the earlier preset.
std::string_view warmth_label(std::uint32_t kelvin) {
    const auto distance = [&](const WarmthPreset& preset) {
        return std::llabs(static_cast<long long>(preset.kelvin) - static_cast<long long>(kelvin));
    };
    const WarmthPreset* nearest = &kWarmthPresets.front();
    for (const auto& preset : kWarmthPresets) {
        if (distance(preset) < distance(*nearest)) nearest = &preset;
    }
    return nearest->label;
}

std::optional<std::uint32_t> warmth_from_label(std::string_view label) {
    const auto found = std::ranges::find(kWarmthPresets, label, &WarmthPreset::label);
    if (found == kWarmthPresets.end()) return std::nullopt;
    return found->kelvin;
}

// The first mode whose label() matches is returned by value, so the result does not depend on the
// span outliving it.
std::optional<OutputMode> find_mode_by_label(std::span<const OutputMode> modes,
                                             std::string_view label) {
    const auto found =
        std::ranges::find_if(modes, [&](const OutputMode& mode) { return mode.label() == label; });
    if (found == modes.end()) return std::nullopt;
    return *found;
}

std::string mirror_label(std::string_view output_name) {
    return std::string(kMirrorPrefix).append(output_name);
}

// The extend label is checked first and answers an empty MirrorChoice. The prefix with no name is
// refused, while "Mirror DP-2" gives "DP-2".
std::optional<MirrorChoice> mirror_from_label(std::string_view label) {
    if (label == kExtendWorkspaceLabel) return MirrorChoice{};
    if (!label.starts_with(kMirrorPrefix) || label.size() == kMirrorPrefix.size()) {
        return std::nullopt;
    }
    return MirrorChoice{std::string(label.substr(kMirrorPrefix.size()))};
}

// Builds the direction word, " of " and the output name, e.g. "Left of DP-2".
std::string position_label(PlacementDirection direction, std::string_view output_name) {
    const auto found = std::ranges::find(kDirectionWords, direction, &DirectionWord::direction);
    return std::string(found->word).append(kPositionJoint).append(output_name);
}

// The first word the label starts with decides. "Above of DP-2" leaves " of DP-2", which gives
// Above and "DP-2". "Above DP-2" is refused without trying the later words.
std::optional<Placement> position_from_label(std::string_view label) {
    for (const auto& [word, direction] : kDirectionWords) {
        if (!label.starts_with(word)) continue;
        const std::string_view rest = label.substr(word.size());
        if (!rest.starts_with(kPositionJoint) || rest.size() == kPositionJoint.size()) {
            return std::nullopt;
        }
        return Placement{direction, std::string(rest.substr(kPositionJoint.size()))};
    }
    return std::nullopt;
}

// Both name and id appear, so two profiles sharing a name still get different labels.
std::string color_profile_label(std::string_view profile_id, std::string_view profile_name) {
    return std::string(profile_name).append(" · ").append(profile_id);
}

// Each known profile's label is rebuilt and compared, so a label whose id is not in profile_names
// is refused.
std::optional<ColorProfileChoice> color_profile_from_label(
    std::string_view label, const std::map<std::string, std::string>& profile_names) {
    if (label == kSystemDefaultProfileLabel) return ColorProfileChoice{};
    for (const auto& [id, name] : profile_names) {
        if (color_profile_label(id, name) == label) return ColorProfileChoice{id};
    }
    return std::nullopt;
}

// A disabled output reads "Disabled" whether or not it is primary.
std::string_view output_status_label(bool enabled, bool primary) {
    if (!enabled) return "Disabled";
    return primary ? "Active · primary" : "Active";
}

}  // namespace settings::display
