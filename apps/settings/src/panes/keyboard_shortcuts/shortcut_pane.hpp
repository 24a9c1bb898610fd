#pragma once

// Keyboard Shortcuts: the desktop's 21 built-in shortcuts, each with a recorder, and its
// vim-style navigation switch. The pane loads, changes and saves both records itself, at once
// during sync. UI thread only.

#include "panes/keyboard_shortcuts/shortcut_state.hpp"
#include "panes/kit/pane_inputs.hpp"
#include "panes/kit/preference_pane.hpp"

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

    ShortcutState state_;
    // The chords as loaded: the page is built from them, the document carries later ones.
    ShortcutTexts loaded_;
    bool seed_pending_ = true;
};

// The pane over the stored records.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::keyboard_shortcuts
