#pragma once

// Keyboard Shortcuts: the desktop's 21 built-in shortcuts, each with a recorder, and its
// vim-style navigation switch. The pane loads, changes and saves both records itself, through the
// settings store's writer while another program holds the settings: a change shows as waiting
// in its control until its save answers. UI thread only.

#include <expected>
#include <string>

#include "panes/keyboard_shortcuts/shortcut_state.hpp"
#include "panes/kit/pane_inputs.hpp"
#include "panes/kit/preference_pane.hpp"
#include "panes/kit/preference_saves.hpp"
#include "resources/keyboard_shortcut_catalogue.hpp"
#include "settings_store/hardware/key_chord.hpp"
#include "settings_store/hardware/shortcut_config.hpp"

namespace settings::panes::keyboard_shortcuts {

class KeyboardShortcutsPane final : public PreferencePane {
  public:
    explicit KeyboardShortcutsPane(ShortcutState state);

    const ShortcutState& state() const { return state_; }

    std::string_view type_name() const override {
        return "settings::panes::keyboard_shortcuts::ShortcutPane";
    }
    std::string_view widget_name() const override { return "ShortcutPane"; }

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;
    // Saves the person's press of the vim switch, or takes the value a setting action saved;
    // the switch shows the press waiting until its save answers, and the value in force after a
    // refusal.
    void take_vim_change();
    // A Cancel withdrew the switch's save: it shows the flag in force again.
    void control_save_withdrawn() override;
    void show_vim_in_force();
    // A save of the switch or of a chord has not answered yet.
    bool holds_unsaved_change() const override;

    ShortcutState state_;
    // What the vim switch shows: the stored flag, or the person's change while it waits.
    bool vim_shown_ = false;
    PreferenceSaves<std::expected<void, std::string>> saves_;
    // Saves a chord the shortcuts take; a save that fails puts `before` back.
    void save_chord(const actions::KeyboardShortcutDefinition& shortcut,
                    const mirn::settings_store::hardware::KeyChord& chord, std::string before);
    PreferenceSaves<std::expected<mirn::settings_store::hardware::ShortcutConfig, std::string>>
        chord_saves_;
    // The chords as loaded: the page is built from them, the document carries later ones.
    ShortcutTexts loaded_;
    bool seed_pending_ = true;
};

// The pane over the stored records.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::keyboard_shortcuts
