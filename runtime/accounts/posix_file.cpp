/*
 * Wraps POSIX calls into the file primitives the account stores share, with errors as errno
 * values. Fd closes a descriptor when it leaves scope. write_all and read_all loop over write and
 * read, retrying on EINTR. create_file_exclusively writes a mkostemp temporary file beside the
 * target, syncs it and links it into place, so the target appears whole or not at all.
 */
#include "accounts/posix_file.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace accounts {

namespace {

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and answers the close's errno (0 on success).
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A short write is not an error: the written prefix is dropped and the rest is written
        // again.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

template <typename Sink>
int read_all(int fd, std::size_t limit, Sink&& sink) {
    std::array<char, 4096> chunk{};
    std::size_t total = 0;
    int error = 0;
    // Stops at `limit`, at end of file or at the first error other than EINTR. Each read asks for
    // at most limit - total bytes, so the sink never gets more than `limit`: with a limit of 32,
    // the single read asks for min(4096, 32) = 32.
    while (total < limit) {
        const ssize_t got = ::read(fd, chunk.data(), std::min(chunk.size(), limit - total));
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (got == 0) break;
        sink(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
        total += static_cast<std::size_t>(got);
    }
    // The stack buffer may hold secret bytes, so it is wiped before returning.
    sodium_memzero(chunk.data(), chunk.size());
    return error;
}

}  // namespace

std::string describe_errno(int error) { return std::generic_category().message(error); }

std::expected<std::optional<std::string>, int> read_file_if_exists(
    const std::filesystem::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A missing file is an answer, not an error; read_secret_file below reports ENOENT as an
        // error like any other.
        if (errno == ENOENT) return std::nullopt;
        return std::unexpected(errno);
    }
    std::string bytes;
    // The largest size_t as the limit means the whole file is read.
    const int error = read_all(fd.get(), static_cast<std::size_t>(-1),
                               [&](std::string_view part) { bytes.append(part); });
    if (error != 0) return std::unexpected(error);
    return std::optional<std::string>(std::move(bytes));
}

std::expected<mirn::secret::SecretString, int> read_secret_file(const std::filesystem::path& path,
                                                                std::size_t limit) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(errno);
    mirn::secret::SecretString bytes;
    bytes.reserve(limit);
    const int error = read_all(fd.get(), limit, [&](std::string_view part) { bytes.append(part); });
    if (error != 0) return std::unexpected(error);
    return bytes;
}

int create_file_exclusively(const std::filesystem::path& path, std::string_view bytes,
                            mode_t mode) {
    const std::filesystem::path directory = path.parent_path();
    // The temporary file sits in the target's folder, because link() only works within one file
    // system.
    std::string temporary = (directory / ("." + path.filename().string() + ".XXXXXX")).string();
    Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) return errno;
    // Each later step runs only while error is still 0, so the first failure is the one reported.
    int error = ::fchmod(fd.get(), mode) == 0 ? 0 : errno;
    if (error == 0) error = write_all(fd.get(), bytes);
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    const int closed = fd.close();
    if (error == 0) error = closed;
    // link() refuses to replace an existing name, which a rename would do silently.
    if (error == 0 && ::link(temporary.c_str(), path.c_str()) != 0) error = errno;
    ::unlink(temporary.c_str());
    if (error == 0) sync_directory(directory);
    return error;
}

int create_private_directories(const std::filesystem::path& directory) {
    // An empty path ends the recursion, e.g. once a relative path runs out of parents.
    if (directory.empty()) return 0;
    std::error_code error;
    if (std::filesystem::is_directory(directory, error)) return 0;
    // Ancestors are created first, from the outermost down.
    if (const int parent = create_private_directories(directory.parent_path()); parent != 0) {
        return parent;
    }
    // EEXIST is accepted, because another process may create the folder between the check and the
    // mkdir.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

void sync_directory(const std::filesystem::path& directory) noexcept {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The folder sync is best effort: failures are ignored and nothing is reported.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace accounts
