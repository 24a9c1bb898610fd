/*
 * Blocking work behind the Storage pane: measuring local storage with a cache-cleanup preview,
 * applying the whole preview and rescanning, and single requests to the storage service over a
 * fresh connection. The service client's error text becomes a ServiceFailure that carries text.
 * That lets callers tell a reported failure from a worker that ended without one.
 */
#include "panes/storage/storage_jobs.hpp"

#include <filesystem>
#include <numeric>
#include <system_error>
#include <utility>

namespace settings::panes::storage {
namespace {

namespace policy = mirn::desktop_policy::storage;
namespace fs = mirn::storage;

template <class T>
ServiceAnswer<T> answer_of(std::expected<T, std::string> result) {
    if (!result) return std::unexpected(ServiceFailure{std::move(result.error())});
    return std::move(*result);
}

}  // namespace

LocalStorage measure_local_storage(const policy::StorageRoots& roots) {
    LocalStorage local{policy::scan_storage(roots), std::nullopt};
    if (roots.cache) {
        if (auto preview = policy::preview_cache_cleanup(*roots.cache)) {
            local.preview = std::move(*preview);
        } else if (std::error_code missing; std::filesystem::exists(*roots.cache, missing) ||
                                            missing) {
            // A cache that is there but does not read is no cache without content.
            local.preview_failure = std::move(preview.error());
        }
    }
    return local;
}

CleanupOutcome clean_caches(const policy::StorageRoots& roots,
                            const policy::CleanupPreview& preview) {
    std::vector<std::size_t> positions(preview.items.size());
    // Selects every item of the preview: three items give positions {0, 1, 2}.
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    CleanupOutcome outcome{policy::apply_cleanup(preview, positions), std::nullopt};
    // Only a cleanup that succeeded is followed by a rescan. After a failure, rescanned stays
    // none.
    if (outcome.cleaned) outcome.rescanned = measure_local_storage(roots);
    return outcome;
}

ServiceAnswer<fs::SyncedStorageSnapshot> run_storage_snapshot(const StorageService& service) {
    auto client = fs::StorageClient::connect(service.socket, service.limits);
    // A failed connection is reported the same way as a failed request: as a failure with text.
    if (!client) return std::unexpected(ServiceFailure{std::move(client.error())});
    return answer_of(client->snapshot());
}

ServiceAnswer<fs::EvictionReport> run_storage_evict(
    const StorageService& service, const std::vector<fs::EvictionSelection>& selection) {
    auto client = fs::StorageClient::connect(service.socket, service.limits);
    if (!client) return std::unexpected(ServiceFailure{std::move(client.error())});
    return answer_of(client->evict(selection));
}

}  // namespace settings::panes::storage
