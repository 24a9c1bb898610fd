#include "panes/keyboard_shortcuts/shortcut_pane.hpp"

#include <memory>
#include <utility>

#include "panes/keyboard_shortcuts/shortcut_sync.hpp"
#include "panes/keyboard_shortcuts/shortcut_view.hpp"

namespace settings::panes::keyboard_shortcuts {

KeyboardShortcutsPane::KeyboardShortcutsPane(ShortcutState state)
    : PreferencePane(Section::KeyboardShortcuts),
      state_(std::move(state)),
      loaded_(state_.chord_texts) {}

mirn::toolkit::WidgetBox make_pane(const PaneInputs&) {
    return std::make_unique<KeyboardShortcutsPane>(load_shortcut_state());
}

void KeyboardShortcutsPane::sync_state(mirn::toolkit::SyncContext&) {
    mirn::collab::Document& document = this->document();
    if (seed_pending_) {
        seed_pending_ = false;
        seed_shortcut_document(document, state_);
    }
    const DispatchSetting dispatch = [this](const actions::SettingsAction& action) {
        dispatch_setting(action);
    };
    take_vim_change(document, state_, dispatch);
    take_shortcut_changes(document, state_, dispatch);
}

mirn::toolkit::WidgetBox KeyboardShortcutsPane::view() const {
    return shortcut_view(loaded_, document());
}

}  // namespace settings::panes::keyboard_shortcuts
