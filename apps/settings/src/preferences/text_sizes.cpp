/*
 * Maps between scale choices and their labels. It lists the labels in order, picks the label whose
 * scale lies nearest a given scale, and finds the scale for an exact label.
 */
#include "preferences/text_sizes.hpp"

#include <cmath>

namespace settings {

std::vector<std::string> scale_labels(std::span<const ScaleChoice> choices) {
    std::vector<std::string> labels;
    for (const ScaleChoice& choice : choices) labels.emplace_back(choice.label);
    return labels;
}

std::string_view nearest_scale_label(std::span<const ScaleChoice> choices, double scale) {
    // `choices` must hold at least one entry, since `front()` reads the first. The strict `<`
    // keeps the earlier choice on a tie. E.g. with kTextSizes, 0.9 gives Small (0.05 away) rather
    // than Default (0.1).
    const ScaleChoice* nearest = &choices.front();
    for (const ScaleChoice& choice : choices) {
        if (std::abs(choice.scale - scale) < std::abs(nearest->scale - scale)) nearest = &choice;
    }
    return nearest->label;
}

std::optional<double> scale_from_label(std::span<const ScaleChoice> choices,
                                       std::string_view label) {
    for (const ScaleChoice& choice : choices) {
        // The match is exact and case-sensitive, so "large" gives none.
        if (choice.label == label) return choice.scale;
    }
    return std::nullopt;
}

}  // namespace settings
