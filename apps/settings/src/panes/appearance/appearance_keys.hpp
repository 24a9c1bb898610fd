#pragma once

// The Appearance section's vocabulary: its control keys, sizes and texts.

#include <array>
#include <string_view>

#include "preferences/text_sizes.hpp"

namespace settings::panes::appearance {

inline constexpr std::string_view kThemeKey = "appearance.theme";
inline constexpr std::string_view kTextSizeKey = "appearance.text_size";
inline constexpr std::string_view kUiScaleKey = "appearance.ui_scale";
inline constexpr std::string_view kHighContrastKey = "appearance.high_contrast";
inline constexpr std::string_view kReduceMotionKey = "appearance.reduce_motion";
// A control is bound to its key followed by this; the key itself holds the setting.
inline constexpr std::string_view kEditSuffix = ".edit";

inline constexpr std::string_view kHighContrastToggle = "settings.appearance.high_contrast";
inline constexpr std::string_view kReduceMotionToggle = "settings.appearance.reduce_motion";

inline constexpr std::string_view kSaveFailed = "failed to persist appearance prefs";
inline constexpr std::string_view kSaveOp = "appearance_save";

inline constexpr std::array<ScaleChoice, 5> kUiScales = {{
    {"90%", 0.9},
    {"100%", 1.0},
    {"110%", 1.1},
    {"125%", 1.25},
    {"150%", 1.5},
}};

}  // namespace settings::panes::appearance
