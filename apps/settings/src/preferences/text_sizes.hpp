#pragma once

// Scales a person picks by their labels, and the text sizes every page that offers them shares.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

struct ScaleChoice {
    std::string_view label;
    double scale;
};

inline constexpr std::array<ScaleChoice, 4> kTextSizes = {{
    {"Small", 0.85},
    {"Default", 1.0},
    {"Large", 1.15},
    {"Larger", 1.3},
}};

// The labels in option order.
std::vector<std::string> scale_labels(std::span<const ScaleChoice> choices);
// The label of the choice nearest to `scale`; the earlier wins a tie.
std::string_view nearest_scale_label(std::span<const ScaleChoice> choices, double scale);
// The scale of the choice labelled exactly `label`; none for any other text.
std::optional<double> scale_from_label(std::span<const ScaleChoice> choices,
                                       std::string_view label);

inline std::vector<std::string> text_size_labels() { return scale_labels(kTextSizes); }
inline std::string_view text_size_label(double scale) {
    return nearest_scale_label(kTextSizes, scale);
}
inline std::optional<double> text_size_from_label(std::string_view label) {
    return scale_from_label(kTextSizes, label);
}

}  // namespace settings
