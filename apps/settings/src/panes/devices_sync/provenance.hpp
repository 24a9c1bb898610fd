#pragma once

// The roaming provenance as the page shows it.

#include <filesystem>
#include <optional>
#include <string>

#include "settings_store/roaming_provenance.hpp"

namespace settings::panes::devices_sync {

struct LoadedProvenance {
    std::optional<mirn::settings_store::RoamingProvenance> provenance;
    std::optional<std::string> error;
    std::optional<std::filesystem::file_time_type> modified;
};

// Nothing without a path or a modification time; otherwise the record or its error, with the
// time.
LoadedProvenance load_roaming_provenance(const std::optional<std::filesystem::path>& path);

std::string provenance_source_text(const mirn::settings_store::ProvenanceDecision& decision);
std::string provenance_text(const mirn::settings_store::ProvenanceDecision& decision);

}  // namespace settings::panes::devices_sync
