/*
 * Finds files in one folder named like the temporaries an atomic write leaves (a leading dot, a
 * base name, a dot and six letters or digits) and deletes the ones no running write still holds
 * locked. One public call limits the base names to a list; the other accepts any.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

#include "atomic_file/atomic_file.hpp"

namespace mirn::atomic_file {
namespace {

constexpr std::size_t kSuffixSize = 7;  // ".XXXXXX"

// ".<name>.XXXXXX", with the six characters mkstemp chooses; `names` limits <name> unless empty.
bool temporary_name(std::string_view name, std::span<const std::string_view> names) {
    // The name needs at least the leading dot, one character of base name and the seven-character
    // suffix; for ".a.Xy12Zq" the tail is ".Xy12Zq" and the base is "a".
    if (name.size() < 1 + 1 + kSuffixSize || name.front() != '.') return false;
    const std::string_view tail = name.substr(name.size() - kSuffixSize);
    if (tail.front() != '.') return false;
    for (const char c : tail.substr(1)) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
    }
    const std::string_view base = name.substr(1, name.size() - 1 - kSuffixSize);
    return names.empty() || std::ranges::find(names, base) != names.end();
}

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::size_t remove_matching(const std::filesystem::path& folder,
                            std::span<const std::string_view> names) {
    std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
    if (!dir) return 0;
    const int dir_fd = ::dirfd(dir.get());
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!temporary_name(entry->d_name, names)) continue;
        const int fd = ::openat(dir_fd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        struct stat info {};
        // A write in progress holds its temporary file locked; a killed one holds nothing.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(dir_fd, entry->d_name, 0) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace

std::size_t remove_stale_temporaries(const std::filesystem::path& folder,
                                     std::span<const std::string_view> names) {
    // An empty list would match every base name in remove_matching, so this form answers zero
    // instead.
    if (names.empty()) return 0;
    return remove_matching(folder, names);
}

std::size_t remove_stale_temporaries(const std::filesystem::path& folder) {
    return remove_matching(folder, {});
}

}  // namespace mirn::atomic_file
