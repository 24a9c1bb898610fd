#include "lib/prefs_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace settings {
namespace {

std::string failure(const std::filesystem::path& path, int error) {
    return fmt::format("could not read {}: {}", path.string(), std::strerror(error));
}

}  // namespace

std::expected<std::optional<std::string>, std::string> read_existing_file(
    const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<std::string>{};
        return std::unexpected(failure(path, errno));
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        return std::unexpected(failure(path, error));
    }
    ::close(fd);
    return std::optional<std::string>{std::move(text)};
}

}  // namespace settings
