/*
 * Turns an outside change to an Appearance setting into a saved edit of the preferences. Each
 * known key takes one kind of value: text for the theme and the two scales, and a flag for high
 * contrast and reduced motion. A text is checked against that setting's choices before anything is
 * saved. The edit itself is a closure that save_setting_change applies to the appearance part of
 * the preferences.
 */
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
    // The change may run later, on the settings store's writer: it owns what it sets.
    auto save = [&](auto change) {
        return save_setting_change(
            key, [change = std::move(change)](Preferences& prefs) { change(prefs.appearance); });
    };
    // A text that names none of the setting's choices is refused: nothing could apply it.
    if (key == kThemeKey && text) {
        if (!is_theme_choice(*text)) return setting_refused(key);
        return save([theme = std::string(*text)](AppearancePrefs& a) { a.theme = theme; });
    }
    if (key == kTextSizeKey && text) {
        const auto scale = scale_from_label(kTextSizes, *text);
        if (!scale) return setting_refused(key);
        return save([scale = *scale](AppearancePrefs& a) { a.text_scale = scale; });
    }
    if (key == kUiScaleKey && text) {
        const auto scale = scale_from_label(kUiScales, *text);
        if (!scale) return setting_refused(key);
        return save([scale = *scale](AppearancePrefs& a) { a.ui_scale = scale; });
    }
    if (key == kHighContrastKey && flag) {
        return save([on = *flag](AppearancePrefs& a) { a.high_contrast = on; });
    }
    if (key == kReduceMotionKey && flag) {
        return save([on = *flag](AppearancePrefs& a) { a.reduce_motion = on; });
    }
    // No answer at all, unlike a refused choice. This covers a key this pane does not know, and a
    // known key given the wrong kind of value, such as the theme key with a flag.
    return std::nullopt;
}

}  // namespace settings::panes::appearance
