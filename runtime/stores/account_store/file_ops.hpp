#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace mirn::account_store {

// Every change the account stores make on disk goes through one of these two operations, so that
// tests can make any single step fail, or stop a change part-way as a crash would.
class FileOps {
  public:
    virtual ~FileOps() = default;

    // Replaces `path` whole with `bytes` and `mode`, creating missing folders with mode 0700.
    virtual std::expected<void, std::string> write(const std::filesystem::path& path,
                                                   std::string_view bytes, mode_t mode) = 0;
    // Deletes `path`; answers whether a file was there. The deletion is flushed to disk.
    virtual std::expected<bool, std::string> remove(const std::filesystem::path& path) = 0;
};

// The operations in use: the real, atomic ones unless a ScopedFileOps replaced them.
FileOps& file_ops();

// The real operations, for a replacement that only changes some calls.
FileOps& disk_file_ops();

// Installs `ops` for as long as it lives.
class ScopedFileOps {
  public:
    explicit ScopedFileOps(FileOps& ops);
    ScopedFileOps(const ScopedFileOps&) = delete;
    ScopedFileOps& operator=(const ScopedFileOps&) = delete;
    ~ScopedFileOps();

  private:
    FileOps* previous_;
};

}  // namespace mirn::account_store
