/*
 * Moves an unusable file to a UTC-stamped name beside it without ever overwriting another file.
 * move_aside tries aside_name for attempts 1, 2, ... up to kMaxAttempts, renaming through
 * rename_no_replace, which asks renameat2 for RENAME_NOREPLACE and falls back to link then unlink
 * where that is not supported. A taken name moves on to the next attempt; any other error, or
 * running out of names, leaves the file where it was and returns a message. A successful move logs
 * one warning.
 */
#include "set_aside/set_aside.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "log/log.hpp"

namespace mirn::set_aside {
namespace {

// Tries far beyond any real number of unreadable versions saved within one second.
constexpr int kMaxAttempts = 1000;

std::string utc_stamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    // The pattern gives 16 characters, well within the 32-byte buffer; strftime answers the length
    // it wrote.
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(text, length);
}

// Renames without ever replacing `to`: 0, or the errno (EEXIST when `to` is taken).
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL or ENOSYS means the flag or the call is not supported here; any other error is final.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace rename: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) {
        // Saved before the cleanup unlink, which may overwrite errno; removing the new link leaves
        // the file under its original name only.
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

}  // namespace

std::filesystem::path aside_name(const std::filesystem::path& path,
                                 std::chrono::system_clock::time_point when, int attempt) {
    std::string name = path.filename().string() + ".unreadable-" + utc_stamp(when);
    // Attempt 1 has no suffix; attempt 3 ends in "Z-3".
    if (attempt > 1) name += fmt::format("-{}", attempt);
    return path.parent_path() / name;
}

std::expected<std::filesystem::path, std::string> move_aside(
    const std::filesystem::path& path, std::string_view reason,
    std::chrono::system_clock::time_point when) {
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        const std::filesystem::path target = aside_name(path, when, attempt);
        const int error = rename_no_replace(path, target);
        // The name is taken, for example by an earlier move in the same second; the next attempt
        // adds a higher number.
        if (error == EEXIST) continue;
        if (error != 0) {
            return std::unexpected(fmt::format("{} could not be moved aside to {}: {}",
                                               path.string(), target.string(),
                                               std::strerror(error)));
        }
        mirn::log::warn(
            "an unreadable file was moved aside before a save",
            {mirn::log::Field{"path", path.string()}, mirn::log::Field{"moved_to", target.string()},
             mirn::log::Field{mirn::log::field::kError, reason}});
        return target;
    }
    return std::unexpected(
        fmt::format("{} could not be moved aside: every name beside it is taken", path.string()));
}

}  // namespace mirn::set_aside
