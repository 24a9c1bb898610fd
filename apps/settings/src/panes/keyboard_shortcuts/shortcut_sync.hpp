#pragma once

// How the Keyboard Shortcuts pane takes what changed in its control document: the vim switch,
// and the chords recorded on the page (under "<id>.edit") or set from outside (under the id).
// Every accepted change is saved at once; a refused one puts the previous chord back, raises
// "<id>.error" and says why under "<id>.reason".

#include <functional>

#include "collab/document.hpp"
#include "panes/keyboard_shortcuts/shortcut_state.hpp"
#include "payloads/setting_action.hpp"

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

// Saves a changed vim switch and tells the host; a failed save puts the old value back.
void take_vim_change(mirn::collab::Document& document, ShortcutState& state,
                     const DispatchSetting& dispatch);

// Takes each shortcut's new chord, in catalogue order.
void take_shortcut_changes(mirn::collab::Document& document, ShortcutState& state,
                           const DispatchSetting& dispatch);

}  // namespace settings::panes::keyboard_shortcuts
