/*
 * Runs the Keyboard Shortcuts pane: on each sync it delivers finished saves, seeds the document
 * once, then takes the vim switch's and the recorders' changes from the document and starts saves
 * for them. Two save queues, one for the switch and one for chords, together decide whether the
 * pane shows as waiting and holds an unsaved change. A refused or withdrawn save puts the value in
 * force back into both the state and the document. Changes another program makes to the
 * preferences file are followed and shown through `show_stored_shortcuts`.
 */
#include "panes/keyboard_shortcuts/shortcut_pane.hpp"

#include <memory>
#include <utility>

#include "panes/keyboard_shortcuts/shortcut_refusals.hpp"
#include "panes/keyboard_shortcuts/shortcut_follow.hpp"
#include "panes/keyboard_shortcuts/shortcut_sync.hpp"
#include "panes/keyboard_shortcuts/shortcut_view.hpp"
#include "panes/keyboard_shortcuts/shortcuts_catalogue.hpp"
#include "payloads/setting_action.hpp"
#include "preferences/setting_entries.hpp"

namespace settings::panes::keyboard_shortcuts {
namespace {

// What a recorder whose chord was not saved says in its row.
constexpr std::string_view kChordNotSaved = "Not saved";

}  // namespace

// `vim_shown_` and `loaded_` read `state_`, which is declared before them and so already holds the
// moved-in state.
KeyboardShortcutsPane::KeyboardShortcutsPane(ShortcutState state)
    : PreferencePane(Section::KeyboardShortcuts),
      state_(std::move(state)),
      vim_shown_(state_.vim_stored),
      loaded_(state_.chord_texts) {
    // Each reload goes through `load_shortcut_state`; a reload that changes nothing shown returns
    // early and asks for no redraw.
    follow_files(preferences_file(), load_shortcut_state, [this](ShortcutState stored) {
        if (!show_stored_shortcuts(document(), state_, std::move(stored))) return;
        // Both shown copies follow the reload, so later vim comparisons and the page use the
        // stored values.
        vim_shown_ = state_.vim_stored;
        loaded_ = state_.chord_texts;
        state_changed();
    });
}

bool KeyboardShortcutsPane::holds_unsaved_change() const {
    // Either queue with a save not yet answered counts.
    return saves_.pending() || chord_saves_.pending();
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs&) {
    // The stored records are read when the pane is made; the inputs are not used.
    return std::make_unique<KeyboardShortcutsPane>(load_shortcut_state());
}

void KeyboardShortcutsPane::sync_state(mirn::toolkit::SyncContext&) {
    // Finished saves are delivered first, so their answers update `state_` before this sync reads
    // the document.
    saves_.deliver();
    chord_saves_.deliver();
    mirn::collab::Document& document = this->document();
    // Seeding runs on the first sync only.
    if (seed_pending_) {
        seed_pending_ = false;
        seed_shortcut_document(document, state_);
    }
    const DispatchSetting dispatch = [this](const actions::SettingsAction& action) {
        dispatch_setting(action);
    };
    // The vim switch is taken before the chords; the chord callback starts a save for each chord
    // the shortcuts take.
    take_vim_change();
    take_shortcut_changes(
        document, state_, dispatch,
        [this](const actions::KeyboardShortcutDefinition& shortcut,
               const mirn::settings_store::hardware::KeyChord& chord,
               std::string before) { save_chord(shortcut, chord, std::move(before)); });
    // Set after this sync's saves start, so a save begun just now already shows as waiting.
    set_waiting(saves_.pending() || chord_saves_.pending());
}

void KeyboardShortcutsPane::save_chord(const actions::KeyboardShortcutDefinition& shortcut,
                                       const mirn::settings_store::hardware::KeyChord& chord,
                                       std::string before) {
    using mirn::settings_store::hardware::ShortcutConfig;
    // The first callable binds the chord in the store; the second takes its answer back onto the
    // pane.
    chord_saves_.run_answering(
        // By the recorder's own id: it waits, and a refusal names it, by its row.
        control_save_began({std::string(shortcut.key)}),
        [action = shortcut.action, chord]() -> std::expected<ShortcutConfig, std::string> {
            // An error from the store passes through as its own text.
            auto bound = mirn::settings_store::hardware::bind_stored_shortcut(action, chord);
            if (!bound) return std::unexpected(std::move(bound.error()));
            // Another program bound the chord since the page looked.
            if (bound->code != ShortcutConfig::kAccepted) {
                return std::unexpected(shortcut_refusal_text(bound->code, chord));
            }
            return std::move(bound->stored);
        },
        [this, &shortcut,
         before = std::move(before)](std::expected<ShortcutConfig, std::string> saved) {
            // On success only the stored config changes; the recorder keeps showing the chord it
            // took.
            if (saved) {
                state_.shortcuts = std::move(*saved);
                return;
            }
            // Nothing made after the refusal lands. The recorder goes back to the chord in force
            // and marks the refusal in the few words its row has room for; the pane base says
            // the whole reason, naming the shortcut.
            chord_saves_.withdraw_waiting();
            // The state and the recorder both return to `before`, the chord in force when the
            // recording was made.
            state_.chord_texts[shortcut.action] = before;
            refuse_chord(
                document(), shortcut, before, std::string(kChordNotSaved),
                [this](const actions::SettingsAction& action) { dispatch_setting(action); });
            state_changed();
        });
}

void KeyboardShortcutsPane::take_vim_change() {
    mirn::collab::Document& document = this->document();
    // A setting action's value is saved before it reaches the document.
    const bool saved = is_setting_unapplied(document, kVimModeKey);
    const std::optional<bool> change = take_setting_change(document, kVimModeKey, vim_shown_);
    // No change to the switch since the last sync: nothing to save.
    if (!change) return;
    const bool on = *change;
    vim_shown_ = on;
    // A value a setting action already saved only updates the state, so it is not saved a second
    // time.
    if (saved) {
        state_.vim_stored = on;
        state_.controls.vim_mode = on;
        return;
    }
    // The new flag travels in a copy, so `state_.controls` keeps the value in force until the save
    // succeeds.
    mirn::settings_store::hardware::DesktopControlsConfig controls = state_.controls;
    controls.vim_mode = on;
    saves_.run_answering(
        control_save_began({std::string(kVimModeKey)}),
        [controls]() -> std::expected<void, std::string> { return controls.save(); },
        [this, on](const std::expected<void, std::string>& result) {
            if (result) {
                state_.vim_stored = on;
                state_.controls.vim_mode = on;
                // The setting is dispatched only after its save succeeds.
                dispatch_setting(actions::setting::SetSetting{std::string(kVimModeKey),
                                                              actions::setting_value::Bool{on}});
                return;
            }
            // Nothing made after the refusal lands; the switch shows the flag in force.
            saves_.withdraw_waiting();
            show_vim_in_force();
        });
}

void KeyboardShortcutsPane::control_save_withdrawn() { show_vim_in_force(); }

void KeyboardShortcutsPane::show_vim_in_force() {
    // The shown copy and the document both go back to the stored flag, then a redraw is asked for.
    vim_shown_ = state_.vim_stored;
    (void)document().put(mirn::collab::ObjId::root(), kVimModeKey,
                         mirn::collab::ScalarValue(state_.vim_stored));
    state_changed();
}

mirn::toolkit::WidgetBox KeyboardShortcutsPane::view() const {
    // `loaded_` changes only in the constructor and on a reload that showed a change.
    return shortcut_view(loaded_, document());
}

}  // namespace settings::panes::keyboard_shortcuts
