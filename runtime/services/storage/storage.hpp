#pragma once

// The storage service of the device: what synced content this device holds, and the freeing of
// local copies that are safely stored elsewhere.
//
// The service listens on a Unix stream socket, "/run/mirn/fs-storage.sock", or the path in
// $MIRN_FS_STORAGE_SOCKET when that is set and not empty. A client connects, writes one request
// as one line of JSON, reads one answer as one line of JSON, and closes:
//
//   {"request":"snapshot","selection":null}
//     -> {"snapshot":{"entries":[SyncedFileState...],"accounting":[AccountingRecord...],
//                     "online":bool}}
//   {"request":"evict","selection":[{"path":text,"expected_bytes":u64}...]}
//     -> {"evicted":{"queued_files":u64,"freed_files":u64,"freed_bytes":u64}}
//   either -> {"error":text}   (the service's own failure text)
//
//   SyncedFileState   {"path":text,"name":text,"size":u64,"reclaimable_bytes":u64}
//   AccountingRecord  {"scope":text,"total_bytes":u64,"local_bytes":u64,
//                      "remote_only_bytes":u64,"reclaimable_bytes":u64}
//
// Members a reader does not know are skipped. An answer is bounded in size and in time; a limit
// passed, a closed connection or an answer that does not read is a failure text. Every call
// blocks until it is answered or a limit passes: call it off the UI thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirn::storage {

inline constexpr std::string_view kDefaultSocketPath = "/run/mirn/fs-storage.sock";
inline constexpr std::string_view kSocketVariable = "MIRN_FS_STORAGE_SOCKET";

struct SyncedFileState {
    std::string path;  // the service's name for the entry
    std::string name;  // the name shown to the person
    std::uint64_t size = 0;
    std::uint64_t reclaimable_bytes = 0;  // what freeing its local copy gives back now

    bool operator==(const SyncedFileState&) const = default;
};

// One scope's synced content (an account or a workspace): everything synced, what this device
// holds, what only other devices hold, and what this device may drop safely.
struct AccountingRecord {
    std::string scope;
    std::uint64_t total_bytes = 0;
    std::uint64_t local_bytes = 0;
    std::uint64_t remote_only_bytes = 0;
    std::uint64_t reclaimable_bytes = 0;

    bool operator==(const AccountingRecord&) const = default;
};

struct SyncedStorageSnapshot {
    std::vector<SyncedFileState> entries;
    std::vector<AccountingRecord> accounting;
    bool online = false;

    bool operator==(const SyncedStorageSnapshot&) const = default;
};

struct EvictionSelection {
    std::string path;
    std::uint64_t expected_bytes = 0;

    bool operator==(const EvictionSelection&) const = default;
};

// The selection that frees `entry`'s local copy.
EvictionSelection eviction_selection(const SyncedFileState& entry);

// Files are freed at once when their remote copy is verified, or queued for the service to free
// once it has verified them.
struct EvictionReport {
    std::uint64_t queued_files = 0;
    std::uint64_t freed_files = 0;
    std::uint64_t freed_bytes = 0;

    bool operator==(const EvictionReport&) const = default;
};

struct StorageLimits {
    std::chrono::milliseconds snapshot{10'000};
    std::chrono::milliseconds evict{60'000};
    std::size_t answer_bytes = 4 * 1024 * 1024;
};

// The socket path: $MIRN_FS_STORAGE_SOCKET, else the default.
std::filesystem::path storage_socket_path();

// One connection to the service. Not shared between threads.
class StorageClient {
  public:
    // Connects to the socket at `path`; the failure is the system's text for it.
    static std::expected<StorageClient, std::string> connect(const std::filesystem::path& path,
                                                             StorageLimits limits = {});

    StorageClient(StorageClient&& other) noexcept;
    StorageClient& operator=(StorageClient&& other) noexcept;
    StorageClient(const StorageClient&) = delete;
    StorageClient& operator=(const StorageClient&) = delete;
    ~StorageClient();

    std::expected<SyncedStorageSnapshot, std::string> snapshot();
    std::expected<EvictionReport, std::string> evict(std::span<const EvictionSelection> selection);

  private:
    StorageClient(int fd, StorageLimits limits) : fd_(fd), limits_(limits) {}
    std::expected<std::string, std::string> exchange(const std::string& request,
                                                     std::chrono::milliseconds limit);

    int fd_ = -1;
    StorageLimits limits_;
};

}  // namespace mirn::storage
