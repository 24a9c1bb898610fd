#pragma once

// The restore watch: a small process of its own, started before a display change is made, that
// puts the previous layout back at the change's deadline when the program that made it can no
// longer do so (it crashed, was killed, or its X connection hung). An unkept layout may leave
// the person without a picture, so its undoing must not depend on the program living on.
//
// It is deliberately not a helper of the bounded command runner: those end with the program,
// and this one exists to outlive it. It runs in a session of its own, so no signal to the
// program's process group or terminal reaches it, and it needs nothing of the program: the
// restore file holds the layout, the change's name and the server.
//
// The program and the watch share one pipe. One byte from the program releases the watch (the
// change was kept, or the program put the layout back itself); the end of the pipe without that
// byte means the program is gone, and the watch waits for the deadline. At the deadline it acts
// only when the restore file still names its change.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace mirn::settings_store::hardware {

struct RestoreWatchRequest {
    // As DISPLAY names the server.
    std::string display;
    std::filesystem::path restore_file;
    // The change the restore file must still name.
    std::string change;
    // On the clock of unix_ms.
    std::uint64_t deadline_ms = 0;
};

// How long after the deadline the watch acts: the program, when it lives, restores at the
// deadline and releases the watch first, so the two do not both put the layout back.
inline constexpr std::chrono::milliseconds kRestoreWatchGrace{400};

// The program's end of one watch. Destroying it without `release` closes the pipe, which the
// watch takes as the program being gone: it then acts at the deadline.
class RestoreWatch {
  public:
    // Starts `program` (the watch's executable) for `request`.
    static std::expected<RestoreWatch, std::string> start(const std::filesystem::path& program,
                                                          const RestoreWatchRequest& request);
    RestoreWatch(RestoreWatch&& other) noexcept;
    RestoreWatch& operator=(RestoreWatch&& other) noexcept;
    ~RestoreWatch();

    // The watch is no longer needed: it ends without touching the displays. Never blocks.
    void release();

  private:
    RestoreWatch(pid_t pid, int pipe_fd) : pid_(pid), pipe_fd_(pipe_fd) {}
    void close_pipe();

    pid_t pid_ = -1;
    int pipe_fd_ = -1;
};

// The watch executable's whole work, given its arguments after the program name:
// --display <name> --restore-file <path> --change <name> --deadline-ms <ms>, and the pipe as
// its standard input. Answers the exit status.
int run_restore_watch(std::span<const char* const> arguments);

}  // namespace mirn::settings_store::hardware
