#include "settings_store/roaming_provenance.hpp"

#include "atomic_file/safe_read.hpp"
#include "settings_store/settings_path.hpp"

namespace mirn::settings_store {

std::expected<RoamingProvenance, ProvenanceError> RoamingProvenance::load_at(
    const std::filesystem::path& path) {
    // The sync service writes this file; a FIFO or a device at its place is refused, not waited on.
    auto text = mirn::atomic_file::read_document(path);
    if (!text) {
        return std::unexpected(
            ProvenanceError{path.string() + " cannot be read: " + text.error().reason});
    }
    if (!*text) return std::unexpected(ProvenanceError{path.string() + " cannot be read"});
    auto record = mirn::json::read<RoamingProvenance>(**text);
    if (!record) return std::unexpected(ProvenanceError{record.error().message});
    return std::move(*record);
}

namespace roaming_provenance {

std::optional<std::filesystem::path> path() { return config_path("roaming-provenance.json"); }

}  // namespace roaming_provenance
}  // namespace mirn::settings_store
