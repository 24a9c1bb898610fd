#pragma once

// How the Keyboard Shortcuts pane takes the chords recorded on the page (under "<id>.edit") or set
// from outside (under the id). A chord the shortcuts take is shown at once and handed to the
// pane's save; a refused one puts the previous chord back, raises "<id>.error" and says why under
// "<id>.reason".

#include <functional>
#include <string>

#include "collab/document.hpp"
#include "panes/keyboard_shortcuts/shortcut_state.hpp"
#include "payloads/setting_action.hpp"
#include "resources/keyboard_shortcut_catalogue.hpp"
#include "settings_store/hardware/key_chord.hpp"

namespace settings::panes::keyboard_shortcuts {

// Tells the action host about a setting, as "settings.action".
using DispatchSetting = std::function<void(const actions::SettingsAction&)>;

// The keys of one shortcut's recorder.
std::string shortcut_edit_key(std::string_view id);
std::string shortcut_error_key(std::string_view id);
std::string shortcut_reason_key(std::string_view id);

// Writes the current chords and the vim flag; a value a setting action left for the pane is
// kept, to be taken by the next steps.
void seed_shortcut_document(mirn::collab::Document& document, const ShortcutState& state);

// Saves the chord taken for `shortcut`; `before` is the text it replaced, for a save that fails.
using SaveChord =
    std::function<void(const actions::KeyboardShortcutDefinition& shortcut,
                       const mirn::settings_store::hardware::KeyChord& chord, std::string before)>;

// Takes each shortcut's new chord, in catalogue order.
void take_shortcut_changes(mirn::collab::Document& document, ShortcutState& state,
                           const DispatchSetting& dispatch, const SaveChord& save);

// A chord not taken: the recorder says `reason` and goes back to `stored`.
void refuse_chord(mirn::collab::Document& document,
                  const actions::KeyboardShortcutDefinition& shortcut, const std::string& stored,
                  const std::string& reason, const DispatchSetting& dispatch);

}  // namespace settings::panes::keyboard_shortcuts
