/*
 * Decides whether a setting key exists and whether it takes a boolean or a text. Fixed keys are
 * looked up in two lists and in the keyboard shortcut catalogue. Family keys are parsed after
 * their prefix, and the final dot-separated part picks the kind. setting_key_kind applies the
 * length limit before anything else, so the family parsers only see keys of at most
 * kMaxSettingKeyBytes bytes.
 */
#include "resources/setting_keys.hpp"

#include <algorithm>
#include <array>

#include "resources/keyboard_shortcut_catalogue.hpp"

namespace settings {

namespace {

// If a key were in both lists it would be Bool, because kBoolKeys is searched first.
constexpr std::array<std::string_view, 20> kTextKeys = {
    "appearance.theme",        "appearance.text_size",     "appearance.ui_scale",
    "region.currency",         "region.date_format",       "region.time_format",
    "region.measurement",      "region.number_style",      "region.first_day",
    "a11y.text_size",          "a11y.cursor_size",         "a11y.color_filter",
    "a11y.magnifier",          "a11y.switch_keys",         "a11y.switch_scan",
    "a11y.reader_rate",        "a11y.reader_voice",        "notifications.focus.start",
    "notifications.focus.end", "notifications.focus.days",
};

constexpr std::array<std::string_view, 23> kBoolKeys = {
    "appearance.high_contrast",
    "appearance.reduce_motion",
    "a11y.high_contrast",
    "a11y.reduce_motion",
    "a11y.large_cursor",
    "a11y.sticky_keys",
    "a11y.slow_keys",
    "a11y.on_screen_keyboard",
    "a11y.visual_alerts",
    "a11y.screen_reader",
    "a11y.cursor_crosshair",
    "a11y.thick_text_caret",
    "a11y.switch_control",
    "shortcuts.vim_mode",
    "notifications.do_not_disturb",
    "notifications.show_banners",
    "notifications.show_previews",
    "notifications.play_sounds",
    "notifications.show_on_lock_screen",
    "notifications.show_badges",
    "notifications.focus.enabled",
    "text.check_spelling",
    "text.auto_correct",
};

constexpr std::string_view kAppRulePrefix = "notifications.app.";
constexpr std::string_view kDefaultAppPrefix = "default_apps.";
// The key's own limit also fits: 18 prefix bytes, 160 id bytes, a dot and the longest field
// "priority_contacts" (17 bytes) make 196, under 256.
constexpr std::size_t kMaxAppIdBytes = 160;

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& keys, std::string_view key) {
    return std::ranges::find(keys, key) != keys.end();
}

bool is_shortcut_key(std::string_view key) {
    return std::ranges::find(actions::keyboard_shortcut_catalogue(), key,
                             &actions::KeyboardShortcutDefinition::key) !=
           actions::keyboard_shortcut_catalogue().end();
}

// Only ASCII letters, digits, dot, hyphen and underscore are allowed; any other byte, non-ASCII
// included, refuses the rule.
bool app_id_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// "notifications.app." + application id + "." + field.
SettingKeyKind app_rule_kind(std::string_view key) {
    const std::string_view rest = key.substr(kAppRulePrefix.size());
    // The last dot splits the id from the field, so an id may hold dots.
    // "notifications.app.org.mail.sounds" gives id "org.mail" and field "sounds" (Bool).
    // "notifications.app.mute" has no dot after the prefix and is refused.
    const auto dot = rest.rfind('.');
    if (dot == std::string_view::npos) return SettingKeyKind::Refused;
    const std::string_view app_id = rest.substr(0, dot);
    const std::string_view field = rest.substr(dot + 1);
    if (app_id.empty() || app_id.size() > kMaxAppIdBytes ||
        !std::ranges::all_of(app_id, app_id_byte)) {
        return SettingKeyKind::Refused;
    }
    for (const std::string_view flag :
         {"banners", "previews", "sounds", "badges", "priority", "priority_contacts"}) {
        if (field == flag) return SettingKeyKind::Bool;
    }
    return field == "mute" ? SettingKeyKind::Text : SettingKeyKind::Refused;
}

// Any key under "default_apps." except the pane's own "edit" and "error" entries.
SettingKeyKind default_app_kind(std::string_view key) {
    // Only the part after the last dot is checked, so "default_apps.browser.edit" is refused just
    // like "default_apps.edit". The prefix guarantees a dot, so rfind never returns npos here.
    const std::string_view last = key.substr(key.rfind('.') + 1);
    return last == "edit" || last == "error" ? SettingKeyKind::Refused : SettingKeyKind::Text;
}

}  // namespace

SettingKeyKind setting_key_kind(std::string_view key) {
    if (key.size() > kMaxSettingKeyBytes) return SettingKeyKind::Refused;
    if (listed(kBoolKeys, key)) return SettingKeyKind::Bool;
    if (listed(kTextKeys, key) || is_shortcut_key(key)) return SettingKeyKind::Text;
    if (key.starts_with(kAppRulePrefix)) return app_rule_kind(key);
    if (key.starts_with(kDefaultAppPrefix)) return default_app_kind(key);
    return SettingKeyKind::Refused;
}

// Looks at the prefix only, so "default_apps.edit" counts as a family key even though
// setting_key_kind refuses it.
bool is_family_setting_key(std::string_view key) {
    return key.starts_with(kAppRulePrefix) || key.starts_with(kDefaultAppPrefix);
}

}  // namespace settings
