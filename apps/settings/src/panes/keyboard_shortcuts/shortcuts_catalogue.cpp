/*
 * Publishes the pane's automation actions. A toggle covers the vim key, its current value read
 * from the inputs' document and false when absent. Each catalogue shortcut gets one free-text
 * setting, whose action id is derived from the shortcut's key.
 */
#include "panes/keyboard_shortcuts/shortcuts_catalogue.hpp"

#include <algorithm>
#include <utility>

#include "resources/keyboard_shortcut_catalogue.hpp"
#include "resources/setting_specs.hpp"

namespace settings::panes::keyboard_shortcuts {

// A key without the prefix is kept whole and only has its underscores turned into hyphens.
std::string shortcut_action_id(std::string_view key) {
    if (key.starts_with(actions::kShortcutKeyPrefix)) {
        key.remove_prefix(actions::kShortcutKeyPrefix.size());
    }
    std::string id(key);
    std::ranges::replace(id, '_', '-');
    return id;
}

void keyboard_shortcuts_catalogue(mirn::actions::Resource& resource,
                                  const actions::CatalogueInputs& inputs) {
    // Each with_action consumes the moved resource and returns it with one more action, so the
    // order of calls is the order of the actions.
    resource = std::move(resource).with_action(actions::setting_toggle_spec(
        std::string(kVimModeAction), std::string(kVimModeKey),
        actions::current_setting_bool(inputs.document, kVimModeKey, false),
        "Vim-style desktop navigation"));
    for (const actions::KeyboardShortcutDefinition& shortcut :
         actions::keyboard_shortcut_catalogue()) {
        resource = std::move(resource).with_action(actions::setting_text_spec(
            shortcut_action_id(shortcut.key), "Set " + std::string(shortcut.label) + " shortcut",
            "e.g. Super+K", {mirn::actions::ActionParam::choice("choice", "Shortcut")},
            std::string(shortcut.key)));
    }
}

}  // namespace settings::panes::keyboard_shortcuts
