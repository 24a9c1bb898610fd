#include <algorithm>

#include "panes/about/about_facts.hpp"
#include "runtime_identity/identities.hpp"

namespace settings::panes::about {

std::optional<WorkspaceIdentity> load_workspace_identity() {
    const auto dir = runtime_identity::unix::identity_dir_from_env();
    if (!dir) return std::nullopt;
    const auto listed = runtime_identity::unix::list_identities(*dir);
    if (!listed) return std::nullopt;
    const auto active = std::find_if(listed->begin(), listed->end(),
                                     [](const auto& entry) { return entry.active; });
    if (active == listed->end() || active->public_key.size() != kIdentifierSize) {
        return std::nullopt;
    }
    WorkspaceIdentity identity;
    std::copy(active->public_key.begin(), active->public_key.end(), identity.identifier.begin());
    const std::string& label = active->label;
    const std::size_t first = label.find_first_not_of(" \t\r\n\f\v");
    if (first != std::string::npos) {
        identity.display_name =
            label.substr(first, label.find_last_not_of(" \t\r\n\f\v") - first + 1);
    }
    return identity;
}

}  // namespace settings::panes::about
