#include "panes/about/about_facts.hpp"
#include "runtime_identity/identities.hpp"
#include "runtime_identity/signing_identity.hpp"

namespace settings::panes::about {

std::optional<WorkspaceIdentity> load_workspace_identity() {
    const auto dir = runtime_identity::unix::identity_dir_from_env();
    if (!dir) return std::nullopt;
    const auto active = runtime_identity::unix::load(*dir);
    if (!active || !*active) return std::nullopt;
    WorkspaceIdentity identity;
    identity.identifier = (*active)->identifier;
    const std::string& label = (*active)->name;
    const std::size_t first = label.find_first_not_of(" \t\r\n\f\v");
    if (first != std::string::npos) {
        identity.display_name =
            label.substr(first, label.find_last_not_of(" \t\r\n\f\v") - first + 1);
    }
    return identity;
}

}  // namespace settings::panes::about
