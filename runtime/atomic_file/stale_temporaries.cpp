/*
 * Removes temporary files left by writes that never finished. Each entry shaped ".<name>.XXXXXX"
 * is opened without following links. It is unlinked only when it is a regular file owned by the
 * effective user and a non-blocking exclusive flock succeeds, which a running write's held lock
 * prevents.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <memory>
#include <string_view>

#include "atomic_file/atomic_file.hpp"

namespace mirn::atomic_file {
namespace {

// ".<name>.XXXXXX", with the six characters mkstemp chooses.
bool temporary_name(std::string_view name) {
    constexpr std::size_t suffix = 7;  // ".XXXXXX"
    // At least nine characters: a leading dot, one name character and the seven-character suffix,
    // as in ".a.Ab12cD".
    if (name.size() < 1 + 1 + suffix || name.front() != '.') return false;
    const std::string_view tail = name.substr(name.size() - suffix);
    if (tail.front() != '.') return false;
    for (const char c : tail.substr(1)) {
        // The six characters after the last dot must be letters or digits.
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
    }
    return true;
}

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::size_t remove_stale_temporaries(const std::filesystem::path& folder) {
    std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
    // A folder that cannot be opened removes nothing and answers 0.
    if (!dir) return 0;
    const int dir_fd = ::dirfd(dir.get());
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!temporary_name(name)) continue;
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

}  // namespace mirn::atomic_file
