/*
 * Loads the roaming provenance record together with its file's modification time, and turns one
 * provenance decision into the line the page shows. The time is read first. A missing path or an
 * unreadable time returns a result with all three members unset, so the page shows neither a
 * record nor an error.
 */
#include "panes/devices_sync/provenance.hpp"

#include <system_error>

namespace settings::panes::devices_sync {

LoadedProvenance load_roaming_provenance(const std::optional<std::filesystem::path>& path) {
    if (!path) return {};
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(*path, error);
    // A file whose time cannot be read is treated like a missing file: no error text is produced
    // for it.
    if (error) return {};
    auto loaded = mirn::settings_store::RoamingProvenance::load_at(*path);
    if (!loaded) {
        return {std::nullopt,
                "Roaming provenance is unavailable; no conflict decision is shown: " +
                    loaded.error().text,
                modified};
    }
    return {std::move(*loaded), std::nullopt, modified};
}

std::string provenance_source_text(const mirn::settings_store::ProvenanceDecision& decision) {
    return decision.source + " \u00b7 revision " + std::to_string(decision.revision);
}

std::string provenance_text(const mirn::settings_store::ProvenanceDecision& decision) {
    if (decision.conflicts.empty()) return "From " + provenance_source_text(decision);
    std::string names;
    // At most three conflicting names are listed. With five conflicts A to E, the text ends
    // "differs from A, B, C and 2 more".
    const std::size_t shown = std::min<std::size_t>(decision.conflicts.size(), 3);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i != 0) names += ", ";
        names += decision.conflicts[i].name;
    }
    if (decision.conflicts.size() > 3) {
        names += " and " + std::to_string(decision.conflicts.size() - 3) + " more";
    }
    return "Resolved to " + provenance_source_text(decision) + "; differs from " + names;
}

}  // namespace settings::panes::devices_sync
