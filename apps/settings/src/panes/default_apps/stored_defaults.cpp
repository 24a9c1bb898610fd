/*
 * Changes one personal default while holding the settings store's document lock. It reloads the
 * file, sets the kind and saves. Lock, set and save failures come back as their error text.
 */
#include "panes/default_apps/stored_defaults.hpp"

#include <utility>

#include "settings_store/settings_document.hpp"

namespace settings::panes::default_apps {

using mirn::desktop_policy::defaults::PersonalDefaults;

std::expected<PersonalDefaults, std::string> change_stored_default(
    const ResourceKind& kind, std::string_view id, std::span<const AppCandidate> candidates) {
    const auto path = PersonalDefaults::default_path();
    auto held = mirn::settings_store::lock_document(path);
    if (!held) return std::unexpected(std::move(held.error()));
    PersonalDefaults stored = PersonalDefaults::load_from(path);
    // The write is skipped only when the kind already holds this id and the file read cleanly. A
    // file that failed to read goes on to set and save.
    if (stored.get(kind) == id && !stored.load_error()) return stored;
    if (auto set = stored.set(kind, id, candidates); !set) return std::unexpected(set.error());
    if (auto saved = stored.save(); !saved) return std::unexpected(std::move(saved.error()));
    return stored;
}

}  // namespace settings::panes::default_apps
