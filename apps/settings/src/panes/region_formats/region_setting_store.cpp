#include "panes/region_formats/region_setting_store.hpp"

#include <string>

#include "panes/region_formats/region_formats.hpp"

namespace settings::panes::region_formats {

SettingSaveAnswer store_region_setting(std::string_view key, const actions::SettingValue& value) {
    const std::optional<std::string_view> text = setting_text(value);
    if (!text) return std::nullopt;
    for (const RegionFieldInfo& info : kRegionFields) {
        if (info.setting_key != key) continue;
        // A text that names no format is left to the page, which shows what holds.
        if (Locale probe; !apply_region_text(probe, info.field, *text)) return std::nullopt;
        auto saved = change_locale(
            [&](Locale& locale) { (void)apply_region_text(locale, info.field, *text); });
        return setting_save_answer(key, saved ? std::nullopt : std::optional(saved.error()));
    }
    return std::nullopt;
}

}  // namespace settings::panes::region_formats
