/*
 * Reads a whole file into a string. It answers an empty optional when the file does not exist, and
 * a message naming the path and the strerror text on any other failure.
 */
#include "atomic_file/read_existing.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace mirn::atomic_file {
namespace {

std::string read_failure(const std::filesystem::path& path, int error) {
    return "could not read " + path.string() + ": " + std::strerror(error);
}

}  // namespace

std::expected<std::optional<std::string>, std::string> read_existing(
    const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<std::string>{};
        return std::unexpected(read_failure(path, errno));
    }
    std::string bytes;
    std::array<char, 16384> chunk{};
    int error = 0;
    for (;;) {
        // Reads 16 KiB at a time until read answers 0 at end of file; EINTR only retries.
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got > 0) {
            bytes.append(chunk.data(), static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    ::close(fd);
    // The descriptor is closed before either result is returned, so neither path leaks it.
    if (error != 0) return std::unexpected(read_failure(path, error));
    return std::optional<std::string>{std::move(bytes)};
}

}  // namespace mirn::atomic_file
