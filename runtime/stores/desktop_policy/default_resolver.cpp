/*
 * Picks the application that opens a kind of resource: the first of the personal, workspace and
 * system choices that names an installed handler, or else, when fallback is allowed, the handler
 * that sorts first by name and then by id.
 */
#include <algorithm>
#include <tuple>

#include "desktop_policy/default_apps.hpp"

namespace mirn::desktop_policy::defaults {
namespace {

bool names_handler(std::span<const AppCandidate> candidates, const ResourceKind& kind,
                   const std::optional<std::string>& id) {
    return id && std::ranges::any_of(candidates, [&](const AppCandidate& candidate) {
               return candidate.id == *id && candidate.handles(kind);
           });
}

}  // namespace

std::optional<std::string> DefaultAppResolver::resolve(
    std::span<const AppCandidate> candidates, const ResourceKind& kind, bool fallback,
    const std::optional<std::string>& workspace_choice,
    const std::optional<std::string>& system_default, const PersonalDefaults& personal) {
    // A choice is skipped when it is unset or when no candidate with that id handles the kind.
    for (const std::optional<std::string>& choice :
         {personal.get(kind), workspace_choice, system_default}) {
        if (names_handler(candidates, kind, choice)) return choice;
    }
    if (!fallback) return std::nullopt;
    const AppCandidate* first = nullptr;
    for (const AppCandidate& candidate : candidates) {
        if (!candidate.handles(kind)) continue;
        // A tie on name goes to the smaller id; for example, handlers named Atlas and Viewer yield
        // Atlas.
        if (!first || std::tie(candidate.name, candidate.id) < std::tie(first->name, first->id)) {
            first = &candidate;
        }
    }
    if (!first) return std::nullopt;
    return first->id;
}

}  // namespace mirn::desktop_policy::defaults
