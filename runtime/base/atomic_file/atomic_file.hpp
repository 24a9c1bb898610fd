#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace mirn::atomic_file {

// Replaces the file at `path` with `bytes` so that a reader, or the disk after a crash, sees
// either the old file or the whole new one. The new file gets exactly `mode`, whatever the umask.
// Steps: a uniquely named temporary file in the same folder, the mode, every byte, fsync, rename
// over `path`, fsync of the folder. On failure before the rename the temporary file is removed and
// the old file is untouched. The error names the path, the failing step and the system's reason.
// A symbolic link at `path` is followed: the file it ends in is replaced (its temporary file
// beside it) and the link stays. Key and vault files refuse links before they get here.
// Bytes larger than kDocumentSizeLimit, which no reader of this program would take back, are
// refused with too_large_text and nothing is touched.
std::expected<void, std::string> write(const std::filesystem::path& path, std::string_view bytes,
                                       mode_t mode = 0644);

// "<path> was not written: it would hold 20.8 MiB, more than the 16 MiB this program reads back,
// so nothing was changed"
std::string too_large_text(const std::filesystem::path& path, std::size_t size);

// Creates each missing parent folder of `path` with exactly `dir_mode`. Folders that already
// exist keep their mode; a parent that is no folder is an error naming it.
std::expected<void, std::string> create_parent_folders(const std::filesystem::path& path,
                                                       mode_t dir_mode = 0700);

// As write(), after create_parent_folders().
std::expected<void, std::string> write_creating_parent(const std::filesystem::path& path,
                                                       std::string_view bytes, mode_t file_mode,
                                                       mode_t dir_mode = 0700);

// Removes from `folder` the temporary files of writes of the files `names` that never finished
// (".<name>.XXXXXX", the pattern write() uses, that no running write holds). Answers how many
// were removed.
std::size_t remove_stale_temporaries(const std::filesystem::path& folder,
                                     std::span<const std::string_view> names);
// The same for every name, in a folder that holds nothing but this program's files.
std::size_t remove_stale_temporaries(const std::filesystem::path& folder);

// For tests: while alive, `hook` runs in every write() just before the rename, with the path of
// the finished temporary file. An error from it fails the write at that point, which makes an
// interrupted write observable. Installing one replaces the previous until this one ends.
class BeforeRenameHookForTesting {
  public:
    using Hook = std::function<std::expected<void, std::string>(const std::filesystem::path&)>;

    explicit BeforeRenameHookForTesting(Hook hook);
    ~BeforeRenameHookForTesting();
    BeforeRenameHookForTesting(const BeforeRenameHookForTesting&) = delete;
    BeforeRenameHookForTesting& operator=(const BeforeRenameHookForTesting&) = delete;

  private:
    std::shared_ptr<const Hook> previous_;
};

}  // namespace mirn::atomic_file
