/*
 * Keeps one optional key chord per shortcut action, indexed by action number, with kActionNames
 * and kDefaultChords lined up entry for entry. defaults() parses the default chords, load() starts
 * from those and overrides them from the settings section, and save() writes every action back
 * through merge_section. set() keeps any two actions from sharing a chord and keeps the guide key
 * free.
 */
#include "settings_store/hardware/shortcut_config.hpp"

#include <utility>

#include "json/value.hpp"
#include "settings_store/settings_document.hpp"

namespace settings_store::hardware {
namespace {

using mirn::json::Value;

// An entry's position is its action number; the settings keys, chord() and set() all index by it.
constexpr std::array<std::string_view, ShortcutConfig::kActionCount> kActionNames = {
    "search",
    "overview",
    "lock",
    "quick_settings",
    "help",
    "focus_previous_window",
    "focus_next_window",
    "previous_tab",
    "next_tab",
    "previous_strip",
    "next_strip",
    "previous_workspace",
    "next_workspace",
    "toggle_maximize",
    "detach_tab",
    "attach_tab_left",
    "attach_tab_right",
    "move_group_left",
    "move_group_right",
    "resize_narrower",
    "resize_wider",
};

// Every default holds Super, so none of them collides with an application's own shortcuts.
constexpr std::array<std::string_view, ShortcutConfig::kActionCount> kDefaultChords = {
    "Super+Space",      "Super+Tab",         "Super+L",          "Super+A",
    "Shift+Super+/",    "Super+Left",        "Super+Right",      "Super+[",
    "Super+]",          "Super+Page Up",     "Super+Page Down",  "Ctrl+Super+Up",
    "Ctrl+Super+Down",  "Super+Up",          "Alt+Super+Down",   "Alt+Super+Left",
    "Alt+Super+Right",  "Shift+Super+Left",  "Shift+Super+Right", "Super+-",
    "Super+=",
};

// Reserved for the guide; set() refuses it for every action.
const KeyChord kGuideKey{.key = "F1"};

}  // namespace

const std::array<std::string_view, ShortcutConfig::kActionCount>& ShortcutConfig::action_names() {
    return kActionNames;
}

ShortcutConfig ShortcutConfig::defaults() {
    ShortcutConfig config;
    for (std::size_t i = 0; i < kActionCount; ++i) {
        // A default that fails to parse leaves that action without a chord.
        if (auto chord = KeyChord::parse(kDefaultChords[i])) config.chords_[i] = std::move(*chord);
    }
    return config;
}

ShortcutConfig ShortcutConfig::load() {
    ShortcutConfig config = defaults();
    auto section = load_section(kSection);
    // An unreadable settings document and a missing section both fall back to the defaults without
    // reporting anything.
    if (!section || !*section) return config;
    for (std::size_t i = 0; i < kActionCount; ++i) {
        // Every member is visited, so when the section holds the same key twice the later one
        // wins.
        for (const auto& [name, value] : **section) {
            if (name != kActionNames[i]) continue;
            // An explicit null unbinds the action; a string that does not parse, or a value of any
            // other type, keeps the default.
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
    // An out-of-range action gets a static empty optional, so the caller always receives a valid
    // reference.
    return action < kActionCount ? chords_[action] : none;
}

std::uint8_t ShortcutConfig::set(std::uint8_t action, const KeyChord& chord) {
    if (action >= kActionCount) return kUnknownAction;
    if (chord == kGuideKey) return kReservedChord;
    // Answers the index of the action already holding the chord so the caller can name the clash,
    // e.g. binding "Super+Tab" to action 0 answers 1.
    for (std::size_t other = 0; other < kActionCount; ++other) {
        if (other != action && chords_[other] == chord) return static_cast<std::uint8_t>(other);
    }
    chords_[action] = chord;
    return kAccepted;
}

std::expected<void, std::string> ShortcutConfig::save() const {
    Value::Object entries;
    for (std::size_t i = 0; i < kActionCount; ++i) {
        // Unbound actions are saved as null, so load() reads them back as unbound instead of
        // restoring the default.
        entries.emplace_back(std::string(kActionNames[i]),
                             chords_[i] ? Value(chords_[i]->display()) : Value(nullptr));
    }
    // merge_section keeps any other members the stored section already has.
    return merge_section(kSection, entries);
}

}  // namespace settings_store::hardware
