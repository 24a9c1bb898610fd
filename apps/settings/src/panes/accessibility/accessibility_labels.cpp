/*
 * Maps stored accessibility values to the labels of the header's tables and back. Most lookups are
 * exact, and a value with no row falls back to the table's first label. The cursor size takes the
 * nearest preset and the speech rate falls into fixed bands, so any stored number shows some
 * label. From labels the lookup is exact, giving none for unknown text.
 */
#include "panes/accessibility/accessibility_labels.hpp"

namespace settings::panes::accessibility {
namespace {

// With no matching row the first label is shown: a magnifier zoom of 5 shows "Off", and a scan
// interval of 1500 shows "Manual".
template <class T, std::size_t N>
std::string_view label_of(const std::array<Choice<T>, N>& table, T value) {
    for (const Choice<T>& row : table) {
        if (row.value == value) return row.label;
    }
    return table.front().label;
}

// The label must match exactly, so "off" gives none.
template <class T, std::size_t N>
std::optional<T> value_of(const std::array<Choice<T>, N>& table, std::string_view label) {
    for (const Choice<T>& row : table) {
        if (row.label == label) return row.value;
    }
    return std::nullopt;
}

}  // namespace

std::string_view cursor_size_label(std::uint32_t size) {
    // Subtracts the smaller value from the larger, so the unsigned difference never wraps.
    const auto distance = [size](std::uint32_t preset) {
        return preset > size ? preset - size : size - preset;
    };
    const Choice<std::uint32_t>* nearest = &kCursorSizes.front();
    for (const Choice<std::uint32_t>& row : kCursorSizes) {
        // A strict "less than" keeps the earlier row on a tie. 30 is 6 from both 24 and 36 and
        // stays "Default", while 31 is nearer 36 and gives "Large".
        if (distance(row.value) < distance(nearest->value)) nearest = &row;
    }
    return nearest->label;
}

std::string_view color_filter_label(ColorFilter filter) { return label_of(kColorFilters, filter); }

std::string_view screen_reader_voice_label(ScreenReaderVoice voice) {
    return label_of(kVoices, voice);
}

std::string_view switch_key_pair_label(SwitchKeyPair pair) {
    return label_of(kSwitchKeyPairs, pair);
}

std::string_view magnifier_label(std::uint8_t zoom) { return label_of(kMagnifiers, zoom); }

std::string_view switch_scan_label(std::uint16_t interval_ms) {
    return label_of(kScanIntervals, interval_ms);
}

std::string_view speech_rate_label(std::uint16_t rate) {
    // Bands rather than exact values, so reading a label back gives its preset: a stored 90 shows
    // "Default", and that label reads back as 100.
    if (rate < 76) return kSpeechRates[0].label;
    if (rate < 116) return kSpeechRates[1].label;
    if (rate < 161) return kSpeechRates[2].label;
    return kSpeechRates[3].label;
}

std::optional<std::uint32_t> cursor_size_from_label(std::string_view label) {
    return value_of(kCursorSizes, label);
}

std::optional<ColorFilter> color_filter_from_label(std::string_view label) {
    return value_of(kColorFilters, label);
}

std::optional<ScreenReaderVoice> screen_reader_voice_from_label(std::string_view label) {
    return value_of(kVoices, label);
}

std::optional<SwitchKeyPair> switch_key_pair_from_label(std::string_view label) {
    return value_of(kSwitchKeyPairs, label);
}

std::optional<std::uint8_t> magnifier_from_label(std::string_view label) {
    return value_of(kMagnifiers, label);
}

std::optional<std::uint16_t> switch_scan_from_label(std::string_view label) {
    return value_of(kScanIntervals, label);
}

std::optional<std::uint16_t> speech_rate_from_label(std::string_view label) {
    return value_of(kSpeechRates, label);
}

}  // namespace settings::panes::accessibility
