/*
 * Reads and writes the desktop_controls member through the settings document's section helpers.
 * load takes a boolean vim_mode and ignores every other entry, and save merges that one key.
 */
#include "settings_store/hardware/desktop_controls.hpp"

#include "json/value.hpp"
#include "settings_store/settings_document.hpp"

namespace mirn::settings_store::hardware {

using mirn::json::Value;

DesktopControlsConfig DesktopControlsConfig::load() {
    DesktopControlsConfig config;
    auto section = load_section(kSection);
    // A failed read and an absent section both give the default record, with vim_mode false.
    if (!section || !*section) return config;
    for (const auto& [name, value] : **section) {
        if (name == "vim_mode" && value.as_bool() != nullptr) config.vim_mode = *value.as_bool();
    }
    return config;
}

std::expected<void, std::string> DesktopControlsConfig::save() const {
    return merge_section(kSection, Value::Object{{"vim_mode", Value(vim_mode)}});
}

}  // namespace mirn::settings_store::hardware
