#pragma once

// For this module only: walks below a directory descriptor that never follow a link.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop_policy/storage.hpp"

namespace mirn::desktop_policy::storage::detail {

// Folders nested deeper than this are not entered.
inline constexpr int kMaxDepth = 256;

// An open directory descriptor, closed when dropped.
class DirFd {
  public:
    DirFd() = default;
    explicit DirFd(int fd) : fd_(fd) {}
    DirFd(DirFd&& other) noexcept : fd_(other.release()) {}
    DirFd& operator=(DirFd&& other) noexcept;
    DirFd(const DirFd&) = delete;
    DirFd& operator=(const DirFd&) = delete;
    ~DirFd();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();

  private:
    int fd_ = -1;
};

// Opens `name` below `parent` (AT_FDCWD for a path) as a folder, refusing a link at the last
// step. Sets errno on failure.
DirFd open_folder(int parent, const char* name);

// The entry names of an open folder, "." and ".." left out; none when it cannot be listed.
std::optional<std::vector<std::string>> entry_names(const DirFd& folder);

EntryKind kind_of(unsigned mode);

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);

// What an entry holds: the bytes of its regular files, the entry itself included, and whether
// all of it was read. A folder that could not be opened or listed, an entry whose kind could not
// be read and a folder nested past kMaxDepth add nothing and leave the measure partial; an entry
// gone since its folder was listed held nothing.
struct Measured {
    std::uint64_t bytes = 0;
    bool whole = true;
};
Measured measure_entry(int parent, const std::string& name, int depth = 0);

}  // namespace mirn::desktop_policy::storage::detail
