/*
 * Keeps one optional chord per built-in action, numbered by the action's position in kActions, and
 * reads, checks and writes them in the settings member kSection. A load starts from the defaults
 * and lets each stored entry override its action: null unbinds it, a chord text that parses
 * replaces it, and anything else is ignored. bind_stored_shortcut reads and writes inside one
 * document edit and writes only that action's entry.
 */
#include "settings_store/hardware/shortcut_config.hpp"

#include <utility>

#include "json/value.hpp"
#include "settings_store/document_edit.hpp"
#include "settings_store/settings_document.hpp"

namespace mirn::settings_store::hardware {
namespace {

using mirn::json::Value;

struct ActionEntry {
    std::string_view name;
    // Every default holds Super, so none of them collides with an application's own shortcuts.
    std::string_view default_chord;
};

// The order here fixes each action's number, used by chord, set and action_names; moving an entry
// renumbers it.
constexpr std::array<ActionEntry, ShortcutConfig::kActionCount> kActions = {{
    {"search", "Super+Space"},
    {"overview", "Super+Tab"},
    {"lock", "Super+L"},
    {"quick_settings", "Super+A"},
    {"help", "Shift+Super+/"},
    {"focus_previous_window", "Super+Left"},
    {"focus_next_window", "Super+Right"},
    {"previous_tab", "Super+["},
    {"next_tab", "Super+]"},
    {"previous_strip", "Super+Page Up"},
    {"next_strip", "Super+Page Down"},
    {"previous_workspace", "Ctrl+Super+Up"},
    {"next_workspace", "Ctrl+Super+Down"},
    {"toggle_maximize", "Super+Up"},
    {"detach_tab", "Alt+Super+Down"},
    {"attach_tab_left", "Alt+Super+Left"},
    {"attach_tab_right", "Alt+Super+Right"},
    {"move_group_left", "Shift+Super+Left"},
    {"move_group_right", "Shift+Super+Right"},
    {"resize_narrower", "Super+-"},
    {"resize_wider", "Super+="},
}};

// This is built at compile time from kActions, so names and defaults stay in the same order.
constexpr std::array<std::string_view, ShortcutConfig::kActionCount> kActionNames = [] {
    std::array<std::string_view, ShortcutConfig::kActionCount> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = kActions[i].name;
    return names;
}();

const KeyChord kGuideKey{.key = "F1"};

}  // namespace

const std::array<std::string_view, ShortcutConfig::kActionCount>& ShortcutConfig::action_names() {
    return kActionNames;
}

ShortcutConfig ShortcutConfig::defaults() {
    ShortcutConfig config;
    for (std::size_t i = 0; i < kActionCount; ++i) {
        // A default that fails to parse leaves its action unbound.
        if (auto chord = KeyChord::parse(kActions[i].default_chord))
            config.chords_[i] = std::move(*chord);
    }
    return config;
}

ShortcutConfig ShortcutConfig::load() {
    auto section = load_section(kSection);
    if (!section || !*section) return defaults();
    return from_section(**section);
}

ShortcutConfig ShortcutConfig::from_section(const Value::Object& section) {
    ShortcutConfig config = defaults();
    for (std::size_t i = 0; i < kActionCount; ++i) {
        // Every member is scanned for each action, so when a name appears twice the later entry
        // wins.
        for (const auto& [name, value] : section) {
            if (name != kActionNames[i]) continue;
            if (value.is_null()) {
                config.chords_[i].reset();
            } else if (const std::string* text = value.as_string()) {
                if (auto chord = KeyChord::parse(*text)) config.chords_[i] = std::move(*chord);
            }
        }
    }
    return config;
}

const std::optional<KeyChord>& ShortcutConfig::chord(std::uint8_t action) const {
    static const std::optional<KeyChord> none;
    // An out-of-range number gets a reference to a static empty value.
    return action < kActionCount ? chords_[action] : none;
}

std::uint8_t ShortcutConfig::set(std::uint8_t action, const KeyChord& chord) {
    if (action >= kActionCount) return kUnknownAction;
    if (chord == kGuideKey) return kReservedChord;
    // The checks run in this order, so F1 alone answers kReservedChord even though it has no
    // modifier. Shift alone does not count as a modifier unless the key stands alone.
    if (!chord.ctrl && !chord.alt && !chord.super && !chord.stands_alone()) return kNeedsModifier;
    for (std::size_t other = 0; other < kActionCount; ++other) {
        // The answer is the first other action holding the same chord; with 21 actions its number
        // is below every code. Binding an action's own chord again is accepted.
        if (other != action && chords_[other] == chord) return static_cast<std::uint8_t>(other);
    }
    chords_[action] = chord;
    return kAccepted;
}

std::expected<void, std::string> ShortcutConfig::save() const {
    Value::Object entries;
    for (std::size_t i = 0; i < kActionCount; ++i) {
        // Unbound actions are written as null, so the next load keeps them unbound rather than
        // restoring the default.
        entries.emplace_back(std::string(kActionNames[i]),
                             chords_[i] ? Value(chords_[i]->display()) : Value(nullptr));
    }
    return merge_section(kSection, entries);
}

std::expected<ShortcutBinding, std::string> bind_stored_shortcut(std::uint8_t action,
                                                                 const KeyChord& chord) {
    ShortcutBinding bound;
    auto edited = edit_document([&](DocumentEdit& edit) -> std::expected<void, std::string> {
        // A "shortcuts" member that is no object reads as the defaults and is written whole:
        // the file, with what the person wrote there, is moved aside first.
        edit.note_refused_unless_object(ShortcutConfig::kSection);
        Value::Object section = edit.section(ShortcutConfig::kSection);
        bound.stored = ShortcutConfig::from_section(section);
        bound.code = bound.stored.set(action, chord);
        // A refused chord returns before edit.set, and bound.code says why; past this point the
        // action is in range for kActionNames.
        if (bound.code != ShortcutConfig::kAccepted) return {};
        set_object_member(section, kActionNames[action], Value(chord.display()));
        return edit.set(ShortcutConfig::kSection, Value(std::move(section)));
    });
    if (!edited) return std::unexpected(std::move(edited.error()));
    return bound;
}

}  // namespace mirn::settings_store::hardware
