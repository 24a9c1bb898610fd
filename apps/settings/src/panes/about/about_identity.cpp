/*
 * Reads the person's identity folder for the About page. It reports the active identity, or the
 * number of listed identities when none is active, or the reason the folder could not be found or
 * read.
 */
#include "device_fleet/fleet_check.hpp"
#include "identities/identities.hpp"
#include "identities/signing_identity.hpp"
#include "panes/about/about_facts.hpp"

namespace settings::panes::about {

IdentityReading load_workspace_identity() {
    namespace ident = mirn::identities::unix;
    IdentityReading reading;
    const auto dir = ident::identity_dir_from_env();
    // With no folder in the environment nothing else is read, and the available count stays zero.
    if (!dir) {
        reading.unreadable = std::string(mirn::device_fleet::kIdentityFolderUnknown);
        return reading;
    }
    const auto active = ident::load(*dir);
    if (!active) {
        // A folder whose active identity cannot be loaded is reported as unreadable, without
        // listing the others.
        reading.unreadable = active.error();
        return reading;
    }
    if (!*active) {
        // None is active: the identities Users lists as available, if any.
        const auto listed = ident::list_identities(*dir);
        if (listed) {
            reading.available = listed->size();
        } else {
            reading.unreadable = listed.error();
        }
        return reading;
    }
    WorkspaceIdentity identity;
    identity.identifier = (*active)->identifier;
    const std::string& label = (*active)->name;
    // A name made only of whitespace leaves display_name unset rather than set to an empty string.
    const std::size_t first = label.find_first_not_of(" \t\r\n\f\v");
    if (first != std::string::npos) {
        identity.display_name =
            label.substr(first, label.find_last_not_of(" \t\r\n\f\v") - first + 1);
    }
    reading.active = std::move(identity);
    return reading;
}

}  // namespace settings::panes::about
