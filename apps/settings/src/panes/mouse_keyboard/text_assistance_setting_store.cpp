#include "panes/mouse_keyboard/text_assistance_setting_store.hpp"

#include <optional>
#include <string>
#include <utility>

#include "panes/mouse_keyboard/mouse_keyboard_keys.hpp"
#include "panes/mouse_keyboard/text_assistance.hpp"

namespace settings::panes::mouse_keyboard {

SettingSaveAnswer store_text_assistance_setting(std::string_view key,
                                                const actions::SettingValue& value) {
    const std::optional<bool> flag = setting_flag(value);
    std::string_view member;
    if (key == kCheckSpellingKey) member = kCheckSpellingMember;
    if (key == kAutoCorrectKey) member = kAutoCorrectMember;
    // A value of the wrong kind is left to the classifier's refusal.
    if (member.empty() || !flag) return std::nullopt;
    // The save may run later, on the settings store's writer: it owns what it sets.
    return save_setting(key,
                        [member = std::string(member), on = *flag]() -> std::optional<std::string> {
                            auto saved = save_text_assistance(member, on);
                            if (saved) return std::nullopt;
                            return std::move(saved.error());
                        });
}

}  // namespace settings::panes::mouse_keyboard
