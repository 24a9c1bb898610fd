#pragma once

// The Storage section's work off the UI thread: the local scan with its cache preview, the cache
// cleanup with the rescan after it, and the storage service's snapshot and eviction, one
// connection per request. Each blocks; the pane runs them as jobs.

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "desktop_policy/storage.hpp"
#include "storage/storage.hpp"

namespace settings::panes::storage {

// Where the storage service listens and how long the pane waits for it.
struct StorageService {
    std::filesystem::path socket = mirn::storage::storage_socket_path();
    mirn::storage::StorageLimits limits;
};

struct LocalStorage {
    mirn::desktop_policy::storage::StorageSnapshot snapshot;
    // None without a cache root or when its preview failed.
    std::optional<mirn::desktop_policy::storage::CleanupPreview> preview;
    // Why the cache could not be previewed; none when it was, or there is no cache root.
    std::optional<std::string> preview_failure;
};

struct CleanupOutcome {
    std::expected<void, std::string> cleaned;
    // The storage as measured after a cleanup that succeeded.
    std::optional<LocalStorage> rescanned;
};

// A service request that ended without an answer: the failure's text, or none when the worker
// itself ended without a word.
struct ServiceFailure {
    std::optional<std::string> text;
};

template <class T>
using ServiceAnswer = std::expected<T, ServiceFailure>;

LocalStorage measure_local_storage(const mirn::desktop_policy::storage::StorageRoots& roots);

CleanupOutcome clean_caches(const mirn::desktop_policy::storage::StorageRoots& roots,
                            const mirn::desktop_policy::storage::CleanupPreview& preview);

ServiceAnswer<mirn::storage::SyncedStorageSnapshot> run_storage_snapshot(
    const StorageService& service);

ServiceAnswer<mirn::storage::EvictionReport> run_storage_evict(
    const StorageService& service, const std::vector<mirn::storage::EvictionSelection>& selection);

}  // namespace settings::panes::storage
