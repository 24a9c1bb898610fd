#pragma once

// What tells one version of a file from another without reading it, so that a document read once
// is read again only when it changed: an atomic replacement makes a new inode, a write in place
// changes the times or the size.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

namespace mirn::atomic_file {

struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    // Whether the file's last change is far enough in the past that a later change is bound to
    // show in the times: the file system stamps them from a clock that ticks in steps, so two
    // writes of the same size within one step look alike until the step has passed.
    bool settled = false;

    // Equal identities of settled files are the same content; anything else may not be.
    bool same_version(const FileIdentity& other) const;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path` now (a link is followed); none there reads as not existing.
FileIdentity file_identity(const std::filesystem::path& path);

}  // namespace mirn::atomic_file
