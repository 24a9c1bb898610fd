/*
 * Turns a storage category or an eviction report into the words the Storage page shows, with no
 * state of its own.
 */
#include "panes/storage/storage_texts.hpp"

#include "ui/format/bytes.hpp"

namespace settings::panes::storage {

std::string_view storage_category_label(mirn::desktop_policy::storage::StorageCategory category) {
    using mirn::desktop_policy::storage::StorageCategory;
    switch (category) {
        case StorageCategory::installed_apps:
            return "Installed apps";
        case StorageCategory::app_data:
            return "App data";
        case StorageCategory::cache:
            return "Cache";
        case StorageCategory::synced_files:
            return "Synced files";
    }
    // Reached only by a value outside the four enumerators, which gets the last label so that the
    // function still returns.
    return "Synced files";
}

std::string reclamation_status(const mirn::storage::EvictionReport& report) {
    const std::string freed = mirn::ui::format::bytes_si(report.freed_bytes);
    const std::string queued = std::to_string(report.queued_files);
    const std::string files = std::to_string(report.freed_files);
    // Example: 3 files freed and 2 queued gives "Freed <size> from 3 synced file(s); 2 more queued
    // for verified background reclamation."
    if (report.queued_files > 0 && report.freed_files > 0) {
        return "Freed " + freed + " from " + files + " synced file(s); " + queued +
               " more queued for verified background reclamation.";
    }
    // Only queued, nothing freed: the freed size is left out so that nothing reads as free before
    // GC confirms it.
    if (report.queued_files > 0) {
        return queued +
               " synced file(s) queued for verified background reclamation; nothing is counted "
               "as free until GC confirms it.";
    }
    // Nothing queued. This includes a report with zero freed files, which reads "Freed
    // <bytes_si(0)> from 0 synced files."
    return "Freed " + freed + " from " + files + " synced files.";
}

}  // namespace settings::panes::storage
