#pragma once

// The Storage section's texts: what its page shows and how its operations end.

#include <cstdint>
#include <string>
#include <string_view>

#include "desktop_policy/storage.hpp"
#include "storage/storage.hpp"

namespace settings::panes::storage {

// Keys of the control document that the buttons and the executor's requests set.
inline constexpr std::string_view kCleanupKey = "storage.cleanup.confirmed.edit";
inline constexpr std::string_view kFreeSyncedKey = "storage.sync.free.edit";
inline constexpr std::string_view kOpenDisksKey = "storage.open.disks.edit";
inline constexpr std::string_view kOpenBackupsKey = "storage.open.backups.edit";

inline constexpr std::string_view kLoadingSynced = "Loading synced storage…";
inline constexpr std::string_view kServiceUnavailable = "Sync storage service unavailable: ";
inline constexpr std::string_view kServiceEnded = "Sync storage service ended unexpectedly.";
inline constexpr std::string_view kRequestEnded =
    "The sync storage request ended unexpectedly; nothing was assumed removed.";
inline constexpr std::string_view kNothingRemoved = "Nothing was removed: ";
inline constexpr std::string_view kMeasuring = "Measuring…";
inline constexpr std::string_view kNotAvailable = "Not available";

inline constexpr std::string_view kReclaimed = "Synced-file reclamation completed.";
inline constexpr std::string_view kCachesCleaned = "Application caches cleaned.";
inline constexpr std::string_view kOpenedDisks = "Opened Disks.";
inline constexpr std::string_view kOpenedBackups = "Opened Backups.";
inline constexpr std::string_view kNoCache = "No reclaimable application cache is available.";
inline constexpr std::string_view kNoSynced = "No reclaimable synced files are available.";
inline constexpr std::string_view kCleanFailed = "Could not clean application caches: ";

// "Installed apps", "App data", "Cache", "Synced files".
std::string_view storage_category_label(mirn::desktop_policy::storage::StorageCategory category);

// What a reclamation did, for the synced-storage card.
std::string reclamation_status(const mirn::storage::EvictionReport& report);

}  // namespace settings::panes::storage
