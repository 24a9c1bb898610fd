#pragma once

// The Apps & Files section's vocabulary: which kinds are shown, who opens each, and the texts and
// keys of one kind.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_policy/default_apps.hpp"

namespace settings::panes::default_apps {

using mirn::desktop_policy::defaults::AppCandidate;
using mirn::desktop_policy::defaults::ResourceKind;

inline constexpr std::string_view kItemPrefix = "settings.default-app:";
inline constexpr std::string_view kItemKind = "settings.default-app-handler";
inline constexpr std::string_view kEditSuffix = ".edit";

// The kinds any candidate declares, sorted, each once.
std::vector<ResourceKind> shown_kinds(std::span<const AppCandidate> candidates);
// The candidates that open `kind`, by name, then id.
std::vector<AppCandidate> candidates_for(std::span<const AppCandidate> candidates,
                                         const ResourceKind& kind);
// "<name> — <id>".
std::string option_label(const AppCandidate& candidate);
// "default_apps." + the kind's key with every ":" turned into ".".
std::string control_key(const ResourceKind& kind);
// "personal-default." + the kind's key.
std::string dropdown_id(const ResourceKind& kind);

}  // namespace settings::panes::default_apps
