#pragma once

// The Accessibility section's choice tables: the label each stored value shows and the value a
// label stands for. The text sizes are shared with Appearance (lib/text_sizes.hpp).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preferences/personal_prefs.hpp"

namespace settings::panes::accessibility {

template <class T>
struct Choice {
    std::string_view label;
    T value;
};

inline constexpr std::array<Choice<ColorFilter>, 4> kColorFilters = {{
    {"Off", ColorFilter::None},
    {"Grayscale", ColorFilter::Grayscale},
    {"Inverted", ColorFilter::Inverted},
    {"Grayscale + inverted", ColorFilter::GrayscaleInverted},
}};
inline constexpr std::array<Choice<std::uint8_t>, 3> kMagnifiers = {{
    {"Off", 1},
    {"2×", 2},
    {"3×", 3},
}};
inline constexpr std::array<Choice<std::uint32_t>, 4> kCursorSizes = {{
    {"Default", 24},
    {"Large", 36},
    {"Larger", 48},
    {"Largest", 64},
}};
inline constexpr std::array<Choice<SwitchKeyPair>, 3> kSwitchKeyPairs = {{
    {"F6 / F7", SwitchKeyPair::F6F7},
    {"F9 / F10", SwitchKeyPair::F9F10},
    {"1 / 2", SwitchKeyPair::Digits12},
}};
inline constexpr std::array<Choice<std::uint16_t>, 4> kScanIntervals = {{
    {"Manual", 0},
    {"1 second", 1000},
    {"2 seconds", 2000},
    {"3 seconds", 3000},
}};
inline constexpr std::array<Choice<std::uint16_t>, 4> kSpeechRates = {{
    {"Slow", 65},
    {"Default", 100},
    {"Fast", 140},
    {"Very fast", 185},
}};
inline constexpr std::array<Choice<ScreenReaderVoice>, 6> kVoices = {{
    {"System voice", ScreenReaderVoice::System},
    {"English (US)", ScreenReaderVoice::EnglishUs},
    {"English (UK)", ScreenReaderVoice::EnglishGb},
    {"German", ScreenReaderVoice::German},
    {"French", ScreenReaderVoice::French},
    {"Spanish", ScreenReaderVoice::Spanish},
}};

// The labels of a table, in option order.
template <class T, std::size_t N>
std::vector<std::string> labels_of(const std::array<Choice<T>, N>& table) {
    std::vector<std::string> labels;
    for (const Choice<T>& row : table) labels.emplace_back(row.label);
    return labels;
}

// Labels of stored values.
// The nearest size, the earlier winning a tie: "Default" up to 30 px, "Largest" from 57.
std::string_view cursor_size_label(std::uint32_t size);
std::string_view color_filter_label(ColorFilter filter);
std::string_view screen_reader_voice_label(ScreenReaderVoice voice);
std::string_view switch_key_pair_label(SwitchKeyPair pair);
// "2×" and "3×" for 2 and 3, "Off" for any other factor.
std::string_view magnifier_label(std::uint8_t zoom);
// The label of exactly 1000, 2000 or 3000 ms; "Manual" for any other interval.
std::string_view switch_scan_label(std::uint16_t interval_ms);
// Below 76 "Slow", below 116 "Default", below 161 "Fast", else "Very fast".
std::string_view speech_rate_label(std::uint16_t rate);

// Values of texts: none for a text that is no label.
std::optional<std::uint32_t> cursor_size_from_label(std::string_view label);
std::optional<ColorFilter> color_filter_from_label(std::string_view label);
std::optional<ScreenReaderVoice> screen_reader_voice_from_label(std::string_view label);
std::optional<SwitchKeyPair> switch_key_pair_from_label(std::string_view label);
std::optional<std::uint8_t> magnifier_from_label(std::string_view label);
std::optional<std::uint16_t> switch_scan_from_label(std::string_view label);
std::optional<std::uint16_t> speech_rate_from_label(std::string_view label);

}  // namespace settings::panes::accessibility
