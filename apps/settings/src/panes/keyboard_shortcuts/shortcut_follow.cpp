/*
 * Copies a freshly loaded shortcut state into the pane's state and document, writing the document
 * only for chords and the vim flag that differ from what the page shows.
 */
#include "panes/keyboard_shortcuts/shortcut_follow.hpp"

#include <string>
#include <utility>

#include "panes/keyboard_shortcuts/shortcut_sync.hpp"
#include "panes/keyboard_shortcuts/shortcuts_catalogue.hpp"
#include "resources/keyboard_shortcut_catalogue.hpp"

namespace settings::panes::keyboard_shortcuts {

bool show_stored_shortcuts(mirn::collab::Document& document, ShortcutState& state,
                           ShortcutState stored) {
    using mirn::collab::ObjId;
    using mirn::collab::ScalarValue;
    bool changed = false;
    for (const actions::KeyboardShortcutDefinition& shortcut :
         actions::keyboard_shortcut_catalogue()) {
        // Both text tables are indexed by the catalogue entry's action, so each shortcut compares
        // its stored chord with its own shown chord.
        const std::string& text = stored.chord_texts[shortcut.action];
        std::string& shown = state.chord_texts[shortcut.action];
        // Equal texts skip all three writes, so a reload that matches the page leaves the document
        // alone.
        if (text == shown) continue;
        shown = text;
        // The key, the recorder and its refusal all show the stored chord, so that none of them
        // reads as a change of the person's.
        (void)document.put(ObjId::root(), shortcut.key, ScalarValue(text));
        (void)document.put(ObjId::root(), shortcut_edit_key(shortcut.key), ScalarValue(text));
        (void)document.put(ObjId::root(), shortcut_error_key(shortcut.key), ScalarValue(false));
        changed = true;
    }
    // The stored bindings and controls replace the pane's whatever the texts did, but they never
    // count toward the returned flag.
    state.shortcuts = std::move(stored.shortcuts);
    if (stored.vim_stored != state.vim_stored) {
        state.vim_stored = stored.vim_stored;
        (void)document.put(ObjId::root(), kVimModeKey, ScalarValue(stored.vim_stored));
        changed = true;
    }
    state.controls = std::move(stored.controls);
    // True only when a chord text or the vim flag changed; a change in `shortcuts` or `controls`
    // alone returns false.
    return changed;
}

}  // namespace settings::panes::keyboard_shortcuts
