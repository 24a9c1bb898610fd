#include "panes/region_formats/region_setting_store.hpp"

#include <optional>
#include <string>
#include <utility>

#include "panes/region_formats/region_formats.hpp"

namespace settings::panes::region_formats {

SettingSaveAnswer store_region_setting(std::string_view key, const actions::SettingValue& value) {
    const std::optional<std::string_view> text = setting_text(value);
    if (!text) return std::nullopt;
    for (const RegionFieldInfo& info : kRegionFields) {
        if (info.setting_key != key) continue;
        // A text is taken exactly as a choice names it ("USD", never "usd"), as every other
        // setting's text is; one that names no format could not be applied either.
        if (Locale probe; !apply_region_text(probe, info.field, *text) ||
                          region_label(probe, info.field) != *text) {
            return setting_refused(key);
        }
        // The save may run later, on the settings store's writer: it owns what it sets.
        return save_setting(
            key, [field = info.field, value = std::string(*text)]() -> std::optional<std::string> {
                auto saved = change_locale(
                    [&](Locale& locale) { (void)apply_region_text(locale, field, value); });
                if (saved) return std::nullopt;
                return std::move(saved.error());
            });
    }
    return std::nullopt;
}

}  // namespace settings::panes::region_formats
