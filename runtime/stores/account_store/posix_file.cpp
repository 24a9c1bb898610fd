/*
 * Small POSIX helpers for the key and store files: whole-file reads through the atomic_file
 * readers, exclusive file creation, private directory creation and directory flushing.
 * create_file_exclusively writes and fsyncs a temporary file in the target's folder, then links it
 * to the final name, which fails with EEXIST instead of replacing. Errors travel as errno values
 * with 0 for success, and describe_errno turns one into text.
 */
#include "account_store/posix_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "rt/unique_fd.hpp"

namespace mirn::account_store {

namespace {

// write may take fewer bytes than offered, so the loop continues from where it stopped; EINTR
// retries, any other error is answered as its errno value.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace

std::string describe_errno(int error) { return std::generic_category().message(error); }

std::expected<std::optional<std::string>, std::string> read_file_if_exists(
    const std::filesystem::path& path, mirn::atomic_file::Links links) {
    auto text = mirn::atomic_file::read_document(path, {.links = links});
    if (!text) return std::unexpected(std::move(text.error().reason));
    return std::move(*text);
}

std::expected<std::optional<mirn::secret::SecretString>, std::string> read_secret_file(
    const std::filesystem::path& path) {
    mirn::secret::SecretString bytes;
    auto found =
        mirn::atomic_file::read_regular_file(path,
                                             {.size_limit = mirn::atomic_file::kKeyFileSizeLimit,
                                              .links = mirn::atomic_file::Links::refuse},
                                             [&](std::string_view part) { bytes.append(part); });
    if (!found) return std::unexpected(std::move(found.error().reason));
    // The reader found no file, so the collected bytes are discarded.
    if (!*found) return std::nullopt;
    return std::optional<mirn::secret::SecretString>(std::move(bytes));
}

int create_file_exclusively(const std::filesystem::path& path, std::string_view bytes,
                            mode_t mode) {
    const std::filesystem::path directory = path.parent_path();
    // The temporary sits in the target's folder because link cannot cross file systems; mkostemp
    // fills in the XXXXXX in place.
    std::string temporary = (directory / ("." + path.filename().string() + ".XXXXXX")).string();
    mirn::rt::UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) return errno;
    // Held until the temporary name is gone: a start-up clean-up leaves a locked one alone.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
    // Each step runs only if every earlier one succeeded, so the first error is the one answered.
    int error = ::fchmod(fd.get(), mode) == 0 ? 0 : errno;
    if (error == 0) error = write_all(fd.get(), bytes);
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    // link() refuses to replace an existing name, which a rename would do silently.
    if (error == 0 && ::link(temporary.c_str(), path.c_str()) != 0) error = errno;
    ::unlink(temporary.c_str());
    // A failing close is reported only when no earlier step failed.
    const int closed = fd.close();
    if (error == 0) error = closed;
    // Flushes the folder only after success, so the new name survives a crash.
    if (error == 0) sync_directory(directory);
    return error;
}

int create_private_directories(const std::filesystem::path& directory) {
    // The recursion stops at an empty parent, as reached from the first component of a relative
    // path.
    if (directory.empty()) return 0;
    std::error_code error;
    // An existing directory is accepted as it is; its mode is not changed here.
    if (std::filesystem::is_directory(directory, error)) return 0;
    if (const int parent = create_private_directories(directory.parent_path()); parent != 0) {
        return parent;
    }
    // EEXIST is accepted for a folder made by someone else between the check and the mkdir.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

void sync_directory(const std::filesystem::path& directory) noexcept {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is skipped silently, and the fsync result is ignored as well.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace mirn::account_store
