/*
 * Reads and writes the spell-checking and auto-correct flags in one settings-store section and
 * describes the setting actions that set them. Loading starts from both flags on and overrides
 * only boolean members with known names; saving merges one member; the resource lists two switch
 * actions keyed by document keys.
 */
#include "panes/mouse_keyboard/text_assistance.hpp"

#include "json/value.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_keys.hpp"
#include "resources/setting_specs.hpp"
#include "settings_store/settings_document.hpp"

namespace settings::panes::mouse_keyboard {

TextAssistance load_text_assistance() {
    TextAssistance flags;
    auto section = mirn::settings_store::load_section(kTextAssistanceSection);
    // If the load fails or yields no section, both flags keep their default of on.
    if (!section || !*section) return flags;
    for (const auto& [name, value] : **section) {
        const bool* on = value.as_bool();
        // Non-boolean members are skipped, leaving that flag at its default or an earlier value;
        // names other than the two flags change nothing.
        if (on == nullptr) continue;
        if (name == kCheckSpellingMember) flags.check_spelling = *on;
        if (name == kAutoCorrectMember) flags.auto_correct = *on;
    }
    return flags;
}

std::expected<void, std::string> save_text_assistance(std::string_view member, bool value) {
    // Merged rather than replaced: the other flag keeps its stored value.
    return mirn::settings_store::merge_section(
        kTextAssistanceSection, mirn::json::Value::Object{{std::string(member), value}});
}

mirn::actions::Resource text_assistance_resource() {
    // Each action pairs an action id with the document key it sets.
    return mirn::actions::Resource(std::string(kTextAssistanceResource), "settings.text-assistance",
                                   "Text assistance")
        .with_action(actions::setting_switch_spec(std::string(kSpellCheckingAction),
                                                  "Set spell checking while typing",
                                                  std::string(kCheckSpellingKey)))
        .with_action(actions::setting_switch_spec(std::string(kAutoCorrectAction),
                                                  "Set automatic spelling correction",
                                                  std::string(kAutoCorrectKey)));
}

}  // namespace settings::panes::mouse_keyboard
