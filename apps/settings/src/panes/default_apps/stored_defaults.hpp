#pragma once

// One personal default changed as it is stored: under the lock beside the defaults file, read
// afresh and written back with only that kind changed, so that a choice another program (or
// another window) stored meanwhile is kept. Runs wherever its caller runs: at once on the
// interface thread, which never waits for the lock, or on the settings store's writer.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "panes/default_apps/personal_apps_kinds.hpp"

namespace settings::panes::default_apps {

// The defaults as stored after the change, or why nothing was stored.
std::expected<mirn::desktop_policy::defaults::PersonalDefaults, std::string> change_stored_default(
    const ResourceKind& kind, std::string_view id, std::span<const AppCandidate> candidates);

}  // namespace settings::panes::default_apps
