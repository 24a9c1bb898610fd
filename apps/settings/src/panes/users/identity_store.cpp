/*
 * Forwards each identity change to the unix identities functions, always over the folder the store
 * was built with; listed_identities instead reads whatever folder it is given, so a list can
 * follow a folder that the store stays unbound to.
 */
#include "panes/users/identity_store.hpp"

namespace settings::panes::users {

namespace ident = mirn::identities::unix;

Answer IdentityStore::set_active_identity(const std::string& id) const {
    return ident::set_active_identity(dir_, id);
}

Answer IdentityStore::remove_identity(const std::string& id) const {
    return ident::remove_identity(dir_, id);
}

Answer IdentityStore::secure_identity(const std::string& id) const {
    return ident::secure_identity(dir_, id);
}

std::expected<std::vector<IdentityEntry>, std::string> listed_identities(
    const std::filesystem::path& dir) {
    return ident::list_identities(dir);
}

}  // namespace settings::panes::users
