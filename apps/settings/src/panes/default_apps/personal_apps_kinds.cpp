/*
 * Derives the pane's vocabulary from application candidates: the deduplicated kinds they declare,
 * the ordered handlers of one kind, and the label, control key and dropdown id that name a handler
 * or a kind.
 */
#include "panes/default_apps/personal_apps_kinds.hpp"

#include <algorithm>
#include <tuple>

namespace settings::panes::default_apps {

std::vector<ResourceKind> shown_kinds(std::span<const AppCandidate> candidates) {
    std::vector<ResourceKind> kinds;
    for (const AppCandidate& candidate : candidates) {
        // Duplicates across candidates are collected first and removed after sorting.
        kinds.insert(kinds.end(), candidate.kinds.begin(), candidate.kinds.end());
    }
    std::ranges::sort(kinds);
    kinds.erase(std::ranges::unique(kinds).begin(), kinds.end());
    return kinds;
}

std::vector<AppCandidate> candidates_for(std::span<const AppCandidate> candidates,
                                         const ResourceKind& kind) {
    std::vector<AppCandidate> found;
    for (const AppCandidate& candidate : candidates) {
        if (candidate.handles(kind)) found.push_back(candidate);
    }
    // Stable, so candidates with equal name and id keep their input order.
    std::ranges::stable_sort(found, [](const AppCandidate& a, const AppCandidate& b) {
        return std::tie(a.name, a.id) < std::tie(b.name, b.id);
    });
    return found;
}

std::string option_label(const AppCandidate& candidate) {
    // The label joins name and id, so two handlers with one name still get different labels.
    return candidate.name + " — " + candidate.id;
}

std::string control_key(const ResourceKind& kind) {
    std::string key = "default_apps." + kind.key();
    // Example: kind key "x:y" gives "default_apps.x.y".
    std::ranges::replace(key, ':', '.');
    return key;
}

std::string dropdown_id(const ResourceKind& kind) { return "personal-default." + kind.key(); }

}  // namespace settings::panes::default_apps
