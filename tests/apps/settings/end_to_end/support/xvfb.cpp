/*
 * Starts Xvfb with -displayfd aimed at a pipe and reads the display number it reports once it
 * accepts clients. An empty display means the pipe, the start or the read failed. `xdotool` and
 * `focus_window` run xdotool against that display. Dropping the object resets the child, which
 * ends the server.
 */
#include "support/xvfb.hpp"

#include <unistd.h>

#include <chrono>

#include "bounded_command/run.hpp"

namespace settings::testing {

Xvfb::Xvfb() {
    int pipe_fds[2];
    // Without a pipe no server starts and `display_` stays empty.
    if (::pipe(pipe_fds) != 0) return;
    // The server writes the display number it took to its standard output, the pipe, once it
    // accepts clients.
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1",
                                 "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"},
        std::vector<std::string>{"PATH=/usr/bin:/bin"}, pipe_fds[1]);
    ::close(pipe_fds[1]);
    // Reads byte by byte up to the newline: "99\n" gives ":99".
    std::string number;
    char c = 0;
    while (server_->started() && ::read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe_fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

// Ending the child here stops the server even before other members are dropped.
Xvfb::~Xvfb() { server_.reset(); }

bool Xvfb::xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"DISPLAY=" + display_, "/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto ran = mirn::bounded_command::run("/usr/bin/env", argv, 1u << 20, std::chrono::seconds(20));
    // False both when the run could not be made or timed out, and when xdotool exited non-zero.
    return ran && ran->exit_status == 0;
}

bool Xvfb::focus_window(const std::string& title) const {
    // The windowfocus chained after the search acts on the window the search found.
    return xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$",
                    "windowfocus", "--sync"});
}

}  // namespace settings::testing
