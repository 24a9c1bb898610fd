/*
 * Routes account-store file changes through a swappable FileOps pointer. The disk implementation
 * writes atomically, and deletes with unlink followed by a folder sync. ScopedFileOps installs
 * another implementation and puts back the previous one when it ends, so nested scopes unwind in
 * order.
 */
#include "account_store/file_ops.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "account_store/posix_file.hpp"
#include "atomic_file/atomic_file.hpp"

namespace mirn::account_store {

namespace {

class DiskFileOps final : public FileOps {
  public:
    std::expected<void, std::string> write(const std::filesystem::path& path,
                                           std::string_view bytes, mode_t mode) override {
        return mirn::atomic_file::write_creating_parent(path, bytes, mode, 0700);
    }

    std::expected<bool, std::string> remove(const std::filesystem::path& path) override {
        if (::unlink(path.c_str()) != 0) {
            // A file that was already gone counts as not removed, not as an error.
            if (errno == ENOENT) return false;
            return std::unexpected(describe_errno(errno));
        }
        // The folder is flushed only after a real deletion, and the flush's result is not checked.
        sync_directory(path.parent_path());
        return true;
    }
};

std::atomic<FileOps*>& installed() {
    // Starts at the disk operations; being atomic, a swap is seen by every thread.
    static std::atomic<FileOps*> ops{&disk_file_ops()};
    return ops;
}

}  // namespace

FileOps& disk_file_ops() {
    static DiskFileOps ops;
    return ops;
}

FileOps& file_ops() { return *installed().load(); }

ScopedFileOps::ScopedFileOps(FileOps& ops) : previous_(installed().exchange(&ops)) {}

// Puts back whatever was installed before, which need not be the disk operations.
ScopedFileOps::~ScopedFileOps() { installed().store(previous_); }

}  // namespace mirn::account_store
