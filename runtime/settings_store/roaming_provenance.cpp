/*
 * Reads the roaming provenance record from a JSON file, and gives its usual place as
 * "roaming-provenance.json" in the configuration folder. load_at reads the whole file as bytes
 * before decoding it; an unreadable file and an undecodable one each become a ProvenanceError
 * carrying a message.
 */
#include "settings_store/roaming_provenance.hpp"

#include <fstream>
#include <sstream>

#include "settings_store/settings_path.hpp"

namespace settings_store {

std::expected<RoamingProvenance, ProvenanceError> RoamingProvenance::load_at(
    const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(ProvenanceError{path.string() + " cannot be read"});
    std::ostringstream text;
    text << in.rdbuf();
    auto record = mirn::json::read<RoamingProvenance>(text.str());
    if (!record) return std::unexpected(ProvenanceError{record.error().message});
    return std::move(*record);
}

namespace roaming_provenance {

std::optional<std::filesystem::path> path() { return config_path("roaming-provenance.json"); }

}  // namespace roaming_provenance
}  // namespace settings_store
