#include "os_actions/network/rfkill.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <linux/rfkill.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "atomic_file/safe_read.hpp"

namespace mirn::os_actions::network::rfkill {
namespace {

// A block file holds "0" or "1" and a line break, but like every kernel attribute it reports a
// size of one page, which the reader checks before reading: the limit is that of an attribute,
// and what is read is checked below.
constexpr std::size_t kBlockFileLimit = 64 * 1024;

std::filesystem::path chosen(const char* variable, const char* machine) {
    const char* named = std::getenv(variable);
    return named != nullptr && *named != '\0' ? named : machine;
}

std::unexpected<Error> unreadable(const std::filesystem::path& path, const std::string& why) {
    return std::unexpected(Error{
        ErrorKind::Failed,
        fmt::format("the radios' kill switches could not be read: {}: {}", path.string(), why)});
}

// One radio's software block.
std::expected<bool, Error> soft_blocked(const std::filesystem::path& radio) {
    const std::filesystem::path file = radio / "soft";
    auto text = mirn::atomic_file::read_document(file, {.size_limit = kBlockFileLimit});
    if (!text) return unreadable(file, text.error().reason);
    if (!*text) return unreadable(file, "it is missing");
    if (**text == "1\n" || **text == "1") return true;
    if (**text == "0\n" || **text == "0") return false;
    return unreadable(file, "it holds neither 0 nor 1");
}

// Why the kernel's radio switch could not be used, in words: the device's path and errno's text
// say nothing to a person.
std::string switch_failure_words(int failure) {
    switch (failure) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "this system offers no radio switch (the kernel's rfkill device is missing)";
        case EACCES:
        case EPERM:
            return "this user may not switch the radios (the login manager gives that to the "
                   "person at the seat)";
        case EAGAIN:
            return "the radio switch is busy; try again";
        default:
            return std::strerror(failure);
    }
}

}  // namespace

Paths machine_paths() {
    return Paths{chosen("MIRN_RFKILL_CLASS", "/sys/class/rfkill"),
                 chosen("MIRN_RFKILL_DEVICE", "/dev/rfkill")};
}

std::expected<bool, Error> airplane_mode(const std::filesystem::path& class_folder) {
    std::error_code error;
    std::filesystem::directory_iterator radios(class_folder, error);
    // A kernel without the folder has no radio to block.
    if (error == std::errc::no_such_file_or_directory) return false;
    if (error) return unreadable(class_folder, error.message());
    bool any = false;
    std::optional<Error> unread;
    for (const std::filesystem::directory_entry& radio : radios) {
        // The kernel lists each radio as a link to its device's folder.
        if (!radio.is_directory(error)) continue;
        auto blocked = soft_blocked(radio.path());
        // One radio that is on says airplane mode is off, whatever another one says.
        if (blocked && !*blocked) return false;
        if (!blocked && !unread) unread = blocked.error();
        any = true;
    }
    if (unread) return std::unexpected(*unread);
    return any;
}

std::expected<void, Error> set_airplane_mode(bool enabled, const std::filesystem::path& device) {
    // One request of the kernel's own format changes every radio of every kind. The device is
    // opened for this one write, without blocking, and appended to so that a test's stand-in
    // file keeps each request it was sent.
    rfkill_event request{};
    request.type = RFKILL_TYPE_ALL;
    request.op = RFKILL_OP_CHANGE_ALL;
    request.soft = enabled ? 1 : 0;
    const int fd = ::open(device.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    int failure = fd < 0 ? errno : 0;
    if (fd >= 0) {
        const ssize_t written = ::write(fd, &request, sizeof request);
        if (written != static_cast<ssize_t>(sizeof request)) failure = written < 0 ? errno : EIO;
        ::close(fd);
    }
    if (failure == 0) return {};
    return std::unexpected(Error{failure == ENOENT ? ErrorKind::Unavailable : ErrorKind::Failed,
                                 fmt::format("the radios could not be switched: {}",
                                             switch_failure_words(failure))});
}

}  // namespace mirn::os_actions::network::rfkill
