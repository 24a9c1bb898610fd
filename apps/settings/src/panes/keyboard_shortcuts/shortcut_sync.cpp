#include "panes/keyboard_shortcuts/shortcut_sync.hpp"

#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "panes/keyboard_shortcuts/shortcut_refusals.hpp"
#include "panes/keyboard_shortcuts/shortcuts_catalogue.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/setting_entries.hpp"
#include "resources/keyboard_shortcut_catalogue.hpp"

namespace settings::panes::keyboard_shortcuts {
namespace {

using mirn::collab::ObjId;
using mirn::collab::ScalarValue;
using mirn::settings_store::hardware::KeyChord;
using mirn::settings_store::hardware::ShortcutConfig;

void put_text(mirn::collab::Document& document, std::string_view key, const std::string& text) {
    (void)document.put(ObjId::root(), key, ScalarValue(text));
}

void put_bool(mirn::collab::Document& document, std::string_view key, bool value) {
    (void)document.put(ObjId::root(), key, ScalarValue(value));
}

// The new text of a shortcut: a setting under its id, else a recording under its edit key.
std::optional<std::string> taken_text(mirn::collab::Document& document, std::string_view id,
                                      const std::string& stored) {
    if (auto setting = take_setting_change(document, id, stored)) return setting;
    std::optional<std::string> edit = doc_text(document, ObjId::root(), shortcut_edit_key(id));
    if (!edit || *edit == stored) return std::nullopt;
    return edit;
}

// The chord as the stored shortcuts would take it, checked against the pane's record of them: its
// text, or why it is not taken, in the row's words. Nothing is saved here.
std::expected<KeyChord, std::string> check_chord(const ShortcutState& state, std::uint8_t action,
                                                 const std::string& text) {
    auto chord = KeyChord::parse(text);
    if (!chord) return std::unexpected(unreadable_chord_text(chord.error()));
    ShortcutConfig tried = state.shortcuts;
    if (const std::uint8_t code = tried.set(action, *chord); code != ShortcutConfig::kAccepted) {
        return std::unexpected(shortcut_refusal_text(code, *chord));
    }
    return *chord;
}

}  // namespace

std::string shortcut_edit_key(std::string_view id) { return std::string(id) + ".edit"; }
std::string shortcut_error_key(std::string_view id) { return std::string(id) + ".error"; }
std::string shortcut_reason_key(std::string_view id) { return std::string(id) + ".reason"; }

void seed_shortcut_document(mirn::collab::Document& document, const ShortcutState& state) {
    for (const actions::KeyboardShortcutDefinition& shortcut :
         actions::keyboard_shortcut_catalogue()) {
        const std::string& text = state.chord_texts[shortcut.action];
        seed_setting(document, shortcut.key, text);
        // An edit left by an earlier page must not undo what is stored now.
        put_text(document, shortcut_edit_key(shortcut.key), text);
    }
    seed_setting(document, kVimModeKey, state.vim_stored);
}

void refuse_chord(mirn::collab::Document& document,
                  const actions::KeyboardShortcutDefinition& shortcut, const std::string& stored,
                  const std::string& reason, const DispatchSetting& dispatch) {
    put_text(document, shortcut_reason_key(shortcut.key), reason);
    if (!stored.empty()) {
        dispatch(actions::setting::SetSetting{std::string(shortcut.key),
                                              actions::setting_value::Text{stored}});
    }
    put_bool(document, shortcut_error_key(shortcut.key), true);
    put_text(document, shortcut.key, stored);
    // The recorder goes back to the previous chord, and the refused one is not taken again at
    // the next sync.
    put_text(document, shortcut_edit_key(shortcut.key), stored);
}

void take_shortcut_changes(mirn::collab::Document& document, ShortcutState& state,
                           const DispatchSetting& dispatch, const SaveChord& save) {
    for (const actions::KeyboardShortcutDefinition& shortcut :
         actions::keyboard_shortcut_catalogue()) {
        std::string& stored = state.chord_texts[shortcut.action];
        const std::optional<std::string> text = taken_text(document, shortcut.key, stored);
        if (!text) continue;
        auto accepted = check_chord(state, shortcut.action, *text);
        if (!accepted) {
            refuse_chord(document, shortcut, stored, accepted.error(), dispatch);
            continue;
        }
        // Shown as taken while its save waits; a save that fails puts `before` back.
        std::string before = std::exchange(stored, accepted->display());
        put_bool(document, shortcut_error_key(shortcut.key), false);
        // Both keys hold the accepted chord, so neither brings an older one back.
        put_text(document, shortcut.key, stored);
        put_text(document, shortcut_edit_key(shortcut.key), stored);
        save(shortcut, *accepted, std::move(before));
    }
}

}  // namespace settings::panes::keyboard_shortcuts
