/*
 * Creates a new frame file exclusively at an absolute path and hands the writer a path that
 * reaches the open descriptor, not the name.
 */
#include "ui/host/frame_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "json/error.hpp"

namespace mirn::ui::host {
namespace {

// Closes the descriptor on every return of `save_new_frame`, including after a failed write.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// Removes the file at `path` only while it is still the one `fd` created.
void remove_created(const std::filesystem::path& path, int fd) {
    struct stat created {};
    struct stat there {};
    // Either stat failing leaves the file in place.
    if (::fstat(fd, &created) != 0 || ::lstat(path.c_str(), &there) != 0) return;
    if (created.st_dev == there.st_dev && created.st_ino == there.st_ino) ::unlink(path.c_str());
}

}  // namespace

std::expected<void, std::string> save_new_frame(
    const std::function<std::expected<void, std::string>(const std::filesystem::path&)>& write,
    std::string_view path) {
    const std::string shown = "\"" + json::echo_prefix(path) + "\"";
    const std::filesystem::path target(path);
    if (!target.is_absolute()) {
        return std::unexpected("the frame path " + shown + " is not absolute");
    }
    // With O_EXCL anything already at the path, a symbolic link included, makes the open fail with
    // EEXIST.
    Descriptor file(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        if (errno == EEXIST) {
            return std::unexpected(shown + " already exists; a frame is saved only as a new file");
        }
        return std::unexpected("the frame file " + shown +
                               " cannot be created: " + std::strerror(errno));
    }
    // Through /proc/self/fd the writer reopens the created file itself even if the name is
    // replaced meanwhile.
    auto written = write(std::filesystem::path("/proc/self/fd") / std::to_string(file.get()));
    if (!written) {
        // This runs while the descriptor is still open, so its stat still names the created file.
        remove_created(target, file.get());
        return written;
    }
    return {};
}

}  // namespace mirn::ui::host
