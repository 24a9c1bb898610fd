#include "panes/appearance/appearance_setting_store.hpp"

#include <string>

#include "panes/appearance/appearance_keys.hpp"
#include "panes/appearance/appearance_themes.hpp"
#include "preferences/text_sizes.hpp"

namespace settings::panes::appearance {

SettingSaveAnswer store_appearance_setting(std::string_view key,
                                           const actions::SettingValue& value) {
    const std::optional<std::string_view> text = setting_text(value);
    const std::optional<bool> flag = setting_flag(value);
    auto save = [&](auto change) {
        return save_setting_change(key, [&](Preferences& prefs) { change(prefs.appearance); });
    };
    if (key == kThemeKey && text && is_theme_choice(*text)) {
        return save([&](AppearancePrefs& a) { a.theme = std::string(*text); });
    }
    if (key == kTextSizeKey && text) {
        if (auto scale = scale_from_label(kTextSizes, *text)) {
            return save([&](AppearancePrefs& a) { a.text_scale = *scale; });
        }
    }
    if (key == kUiScaleKey && text) {
        if (auto scale = scale_from_label(kUiScales, *text)) {
            return save([&](AppearancePrefs& a) { a.ui_scale = *scale; });
        }
    }
    if (key == kHighContrastKey && flag) {
        return save([&](AppearancePrefs& a) { a.high_contrast = *flag; });
    }
    if (key == kReduceMotionKey && flag) {
        return save([&](AppearancePrefs& a) { a.reduce_motion = *flag; });
    }
    return std::nullopt;
}

}  // namespace settings::panes::appearance
