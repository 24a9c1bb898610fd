/*
 * Saves a Keyboard Shortcuts setting that arrives from outside the page straight to the stored
 * records. The vim key goes to the desktop controls record. Any other key must name a catalogue
 * shortcut and carry chord text. That text is parsed, checked against a fresh load of the stored
 * shortcuts, and then bound inside the callback handed to save_setting. Each callback answers
 * nullopt when its save went through and a message when it did not.
 */
#include "panes/keyboard_shortcuts/shortcut_setting_store.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "panes/keyboard_shortcuts/shortcuts_catalogue.hpp"
#include "resources/keyboard_shortcut_catalogue.hpp"
#include "settings_store/hardware/desktop_controls.hpp"
#include "settings_store/hardware/shortcut_config.hpp"

namespace settings::panes::keyboard_shortcuts {
namespace {

using mirn::settings_store::hardware::DesktopControlsConfig;
using mirn::settings_store::hardware::KeyChord;
using mirn::settings_store::hardware::ShortcutConfig;

// The callback sets the flag and saves; a failed save gives back its error text instead of
// nullopt.
SettingSaveAnswer store_vim_mode(std::string_view key, bool on) {
    return save_setting(key, [on]() -> std::optional<std::string> {
        DesktopControlsConfig controls;
        controls.vim_mode = on;
        auto saved = controls.save();
        if (saved) return std::nullopt;
        return std::move(saved.error());
    });
}

}  // namespace

SettingSaveAnswer store_shortcut_setting(std::string_view key, const actions::SettingValue& value) {
    if (key == kVimModeKey) {
        const std::optional<bool> flag = setting_flag(value);
        // A value that is not a flag saves nothing and answers nullopt.
        return flag ? store_vim_mode(key, *flag) : std::nullopt;
    }
    const auto& catalogue = actions::keyboard_shortcut_catalogue();
    const auto shortcut =
        std::ranges::find(catalogue, key, &actions::KeyboardShortcutDefinition::key);
    const std::optional<std::string_view> text = setting_text(value);
    // An unknown key, or a value without text, likewise answers nullopt and saves nothing.
    if (shortcut == catalogue.end() || !text) return std::nullopt;
    auto chord = KeyChord::parse(*text);
    if (!chord) return setting_refused(key);
    // The stored shortcuts tell at once a chord that could never be taken; under the lock the
    // save looks again, since another program may have bound it meanwhile.
    if (ShortcutConfig stored = ShortcutConfig::load();
        stored.set(shortcut->action, *chord) != ShortcutConfig::kAccepted) {
        return setting_refused(key);
    }
    return save_setting(key,
                        [action = shortcut->action, chord = *std::move(chord),
                         refused = setting_refused_text(key)]() -> std::optional<std::string> {
                            auto bound =
                                mirn::settings_store::hardware::bind_stored_shortcut(action, chord);
                            if (!bound) return std::move(bound.error());
                            // The bind ran but the shortcuts did not take the chord, so the
                            // callback answers with the refusal text captured before the save
                            // began.
                            if (bound->code != ShortcutConfig::kAccepted) return refused;
                            return std::nullopt;
                        });
}

}  // namespace settings::panes::keyboard_shortcuts
