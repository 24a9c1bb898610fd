/*
 * Builds an eviction selection from a listed entry, asking to free its current reclaimable bytes,
 * and picks the service socket path, treating an empty variable as unset.
 */
#include "storage/storage_records.hpp"

#include <cstdlib>

namespace mirn::storage {

EvictionSelection eviction_selection(const SyncedFileState& entry) {
    return EvictionSelection{entry.path, entry.reclaimable_bytes};
}

std::filesystem::path storage_socket_path() {
    const char* chosen = std::getenv(kSocketVariable.data());
    if (chosen != nullptr && *chosen != '\0') return chosen;
    return std::filesystem::path(kDefaultSocketPath);
}

}  // namespace mirn::storage
