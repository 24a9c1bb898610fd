#include "identities/identities.hpp"
#include "identities/signing_identity.hpp"
#include "panes/about/about_facts.hpp"

namespace settings::panes::about {

std::optional<WorkspaceIdentity> load_workspace_identity() {
    const auto dir = mirn::identities::unix::identity_dir_from_env();
    if (!dir) return std::nullopt;
    const auto active = mirn::identities::unix::load(*dir);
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
