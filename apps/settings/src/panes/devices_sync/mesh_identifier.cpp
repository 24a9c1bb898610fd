/*
 * Rejects node identifiers that are empty, longer than `kMeshIdentifierLimit`, start with "-", or
 * contain a character outside [A-Za-z0-9._:-].
 */
#include "panes/devices_sync/mesh_identifier.hpp"

#include <algorithm>

namespace settings::panes::devices_sync {

bool valid_mesh_identifier(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > kMeshIdentifierLimit) return false;
    // A leading "-", as in "-x", could read as an option on a helper's command line.
    if (identifier.front() == '-') return false;
    return std::ranges::all_of(identifier, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == ':' || c == '-';
    });
}

}  // namespace settings::panes::devices_sync
