/*
 * Builds the Keyboard Shortcuts page: a vim toggle and one recorder row per catalogue shortcut,
 * split into a System card and a Desktop navigation card. Each recorder is tied to the shared
 * document through the edit, error and reason keys from shortcut_sync. Its chord, error flag and
 * reason text therefore follow what take_shortcut_changes and refuse_chord write there, not the
 * `loaded` texts it starts from.
 */
#include "panes/keyboard_shortcuts/shortcut_view.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "panes/keyboard_shortcuts/shortcut_sync.hpp"
#include "panes/keyboard_shortcuts/shortcuts_catalogue.hpp"
#include "resources/keyboard_shortcut_catalogue.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/shortcut_recorder.hpp"
#include "ui/controls/toggle.hpp"

namespace settings::panes::keyboard_shortcuts {
namespace {

using mirn::settings_store::hardware::ShortcutConfig;
using mirn::ui::controls::ControlDocument;
using mirn::ui::controls::ShortcutRecorder;
using mirn::ui::controls::Toggle;

// `current` is the row's starting text; the default shown beside it is this action's chord in the
// defaults record, empty when that has none.
WidgetBox shortcut_row(const actions::KeyboardShortcutDefinition& shortcut,
                       const std::string& current, const ShortcutTexts& defaults,
                       const ControlDocument& controls) {
    auto recorder = std::make_unique<ShortcutRecorder>(
        std::string(shortcut.key), current, controls.key(shortcut_edit_key(shortcut.key)));
    recorder->with_default(defaults[shortcut.action])
        .with_error_key(controls.key(shortcut_error_key(shortcut.key)))
        .with_reason_key(controls.key(shortcut_reason_key(shortcut.key)));
    return labeled_control_row(shortcut.label, std::move(recorder));
}

}  // namespace

WidgetBox shortcut_view(const ShortcutTexts& loaded, mirn::collab::Document& document) {
    const ControlDocument controls(document);
    // Rendered once per build from ShortcutConfig::defaults(), indexed by action like the loaded
    // texts.
    const ShortcutTexts defaults = chord_texts_of(ShortcutConfig::defaults());
    WidgetList system;
    WidgetList navigation;
    auto vim = std::make_unique<Toggle>("Vim navigation (H J K L)",
                                        controls.key(std::string(kVimModeKey)));
    // The toggle's id is the setting key itself, the same key its value is kept under in the
    // document.
    vim->with_id(std::string(kVimModeKey));
    navigation.push_back(labeled_row("Vim navigation (H J K L)", std::move(vim)));
    for (const actions::KeyboardShortcutDefinition& shortcut :
         actions::keyboard_shortcut_catalogue()) {
        // Actions numbered below kFirstNavigationShortcut go to System; the rest follow the vim
        // toggle in Desktop navigation, each card keeping catalogue order.
        WidgetList& rows =
            shortcut.action < actions::kFirstNavigationShortcut ? system : navigation;
        rows.push_back(shortcut_row(shortcut, loaded[shortcut.action], defaults, controls));
    }
    WidgetList cards;
    cards.push_back(card("System", card_column(std::move(system))));
    cards.push_back(card("Desktop navigation", card_column(std::move(navigation))));
    return page_column(std::move(cards));
}

}  // namespace settings::panes::keyboard_shortcuts
