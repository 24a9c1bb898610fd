/*
 * Takes an external write of a personal default. The key must be a text setting under
 * "default_apps." that names a shown kind, and the text must be the option label of an application
 * that opens that kind. The change itself then runs through save_setting.
 */
#include "panes/default_apps/default_app_setting_store.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_candidates/app_candidates.hpp"
#include "panes/default_apps/stored_defaults.hpp"
#include "resources/setting_keys.hpp"

namespace settings::panes::default_apps {

SettingSaveAnswer store_default_app_setting(std::string_view key,
                                            const actions::SettingValue& value) {
    // Keys outside this store return nullopt, which differs from the refusals below for keys it
    // does handle.
    if (!key.starts_with("default_apps.") || setting_key_kind(key) != SettingKeyKind::Text) {
        return std::nullopt;
    }
    const std::optional<std::string_view> text = setting_text(value);
    if (!text) return std::nullopt;
    std::vector<AppCandidate> candidates = launcher_app_candidates();
    const std::vector<ResourceKind> kinds = shown_kinds(candidates);
    const auto kind = std::ranges::find_if(
        kinds, [&](const ResourceKind& shown) { return control_key(shown) == key; });
    if (kind == kinds.end()) return setting_refused(key);
    const std::vector<AppCandidate> handlers = candidates_for(candidates, *kind);
    const auto picked = std::ranges::find_if(
        handlers, [&](const AppCandidate& handler) { return option_label(handler) == *text; });
    if (picked == handlers.end()) return setting_refused(key);
    // The closure keeps its own copies of the kind, id and candidates. A successful change answers
    // nullopt; a failed one answers its error text.
    return save_setting(key, [kind = *kind, id = picked->id, candidates = std::move(candidates)]()
                                 -> std::optional<std::string> {
        auto changed = change_stored_default(kind, id, candidates);
        if (changed) return std::nullopt;
        return std::move(changed.error());
    });
}

}  // namespace settings::panes::default_apps
