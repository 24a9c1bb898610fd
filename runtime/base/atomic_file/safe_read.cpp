/*
 * Opens the file without blocking, checks the opened file's type and size with fstat, then reads
 * it in fixed chunks into a sink while re-checking the running total against the limit.
 * read_document collects those chunks into one string, and read_document_or_none folds every error
 * into none.
 */
#include "atomic_file/safe_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "rt/unique_fd.hpp"

namespace mirn::atomic_file {

using mirn::rt::UniqueFd;
namespace {

std::unexpected<ReadError> errno_failure(int code) {
    return std::unexpected(
        ReadError{code, std::error_code(code, std::generic_category()).message()});
}

std::unexpected<ReadError> too_large(std::size_t limit) {
    return std::unexpected(
        ReadError{0, "it is larger than " + std::to_string(limit) + " bytes", true});
}

}  // namespace

std::expected<bool, ReadError> read_regular_file(
    const std::filesystem::path& path, const ReadOptions& options,
    const std::function<void(std::string_view)>& sink) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (options.links == Links::refuse) flags |= O_NOFOLLOW;
    UniqueFd fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT) return false;
        // With O_NOFOLLOW the open fails with ELOOP when the last part of the path is a link, so
        // that error is reported as a refused link rather than as errno text.
        if (error == ELOOP && options.links == Links::refuse) {
            return std::unexpected(ReadError{0, "it is a symbolic link, which is refused here"});
        }
        return errno_failure(error);
    }
    struct stat info {};
    // The checks use the opened descriptor, so they describe exactly the file that is then read,
    // even if the path is replaced in the meantime.
    if (::fstat(fd.get(), &info) != 0) return errno_failure(errno);
    if (!S_ISREG(info.st_mode)) return std::unexpected(ReadError{0, "it is not a regular file"});
    if (static_cast<std::uintmax_t>(info.st_size) > options.size_limit) {
        return too_large(options.size_limit);
    }

    std::array<char, 16384> chunk{};
    std::size_t total = 0;
    std::expected<bool, ReadError> result = true;
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk.data(), chunk.size());
        if (got < 0) {
            // An interrupted read and EAGAIN, which the non-blocking flag can bring, both simply
            // retry.
            if (errno == EINTR || errno == EAGAIN) continue;
            result = errno_failure(errno);
            break;
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
        // The file may grow while it is read.
        if (total > options.size_limit) {
            result = too_large(options.size_limit);
            break;
        }
        // A chunk reaches the sink only after the running total has passed the limit check, so the
        // chunk that crosses the limit is never delivered, though the chunks before it were.
        sink(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    }
    ::explicit_bzero(chunk.data(), chunk.size());
    return result;
}

std::expected<std::optional<std::string>, ReadError> read_document(
    const std::filesystem::path& path, const ReadOptions& options) {
    std::string bytes;
    auto found =
        read_regular_file(path, options, [&](std::string_view part) { bytes.append(part); });
    if (!found) return std::unexpected(std::move(found.error()));
    if (!*found) return std::optional<std::string>();
    return std::optional<std::string>(std::move(bytes));
}

std::optional<std::string> read_document_or_none(const std::filesystem::path& path,
                                                 const ReadOptions& options) {
    auto read = read_document(path, options);
    if (!read) return std::nullopt;
    return std::move(*read);
}

}  // namespace mirn::atomic_file
