#include "bounded_command/supervise.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <stop_token>

#include "bounded_command/stop_scope.hpp"
#include "rt/sigpipe_guard.hpp"
#include "rt/unique_fd.hpp"

namespace mirn::bounded_command {

using mirn::rt::UniqueFd;
namespace {

using Clock = std::chrono::steady_clock;

// Without a process handle to wait on, the end of the program is checked this often.
constexpr std::chrono::milliseconds kExitCheckInterval{20};
constexpr std::size_t kReadChunk = 64 * 1024;

enum class ReadResult { open, closed, over_limit, failed };

// Reads what the pipe holds now into `sink`; closes the pipe at its end.
ReadResult drain(UniqueFd& fd, std::string& sink, std::size_t limit, int& failure) {
    std::array<char, kReadChunk> buffer{};
    while (true) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got > 0) {
            sink.append(buffer.data(), static_cast<std::size_t>(got));
            if (sink.size() > limit) return ReadResult::over_limit;
            continue;
        }
        if (got == 0) {
            fd.reset();
            return ReadResult::closed;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadResult::open;
        failure = errno;
        return ReadResult::failed;
    }
}

// Writes what the pipe takes now; closes it when everything is written or the reader has gone
// (a program may stop reading early, which is its own business).
std::optional<int> feed(UniqueFd& fd, std::string_view input, std::size_t& written) {
    while (written < input.size()) {
        const ssize_t put = ::write(fd.get(), input.data() + written, input.size() - written);
        if (put > 0) {
            written += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::nullopt;
        if (put < 0 && errno != EPIPE) return errno;
        break;
    }
    fd.reset();
    return std::nullopt;
}

int poll_timeout(Clock::duration remaining, bool watch_exit_by_polling) {
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(remaining);
    if (watch_exit_by_polling) wait = std::min(wait, kExitCheckInterval);
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
}

// One run of the watch loop over a started program.
class Supervision {
  public:
    Supervision(ChildProcess& child, std::string_view program, std::string_view input,
                const Limits& limits)
        : child_(child), program_(program), input_(input), limits_(limits) {
        if (child_.input().valid() && input_.empty()) child_.input().reset();
    }

    std::expected<Output, Error> run(int stop_fd) {
        const auto deadline = Clock::now() + limits_.time;
        // The program may close its input before taking all of it.
        const mirn::rt::SigpipeGuard sigpipe_guard;
        // Until the program ends. Its own output is in the pipes by then; a background process
        // it left behind may hold them open much longer, and what that writes is not waited for.
        bool ended = false;
        while (!ended) {
            const auto now = Clock::now();
            if (now >= deadline) return fail(errors::timed_out(program_, limits_.time));

            std::array<pollfd, kSlots> fds{};
            fds[kOut] = {child_.output().get(), POLLIN, 0};
            fds[kErr] = {child_.error_output().get(), POLLIN, 0};
            fds[kIn] = {child_.input().get(), POLLOUT, 0};
            fds[kExit] = {child_.exit_fd(), POLLIN, 0};
            fds[kStop] = {stop_fd, POLLIN, 0};
            const bool poll_for_exit = child_.exit_fd() < 0;
            const int ready =
                ::poll(fds.data(), fds.size(), poll_timeout(deadline - now, poll_for_exit));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return fail(errors::io(program_, errno));
            if (fds[kStop].revents != 0) return fail(errors::stopped(program_));

            if (auto error = read_streams(fds[kOut].revents != 0, fds[kErr].revents != 0)) {
                return fail(std::move(*error));
            }
            if (fds[kIn].revents != 0) {
                if (const auto failure = feed(child_.input(), input_, written_)) {
                    return fail(errors::io(program_, *failure));
                }
            }
            if (poll_for_exit || fds[kExit].revents != 0) ended = child_.has_ended();
        }
        if (auto error = read_streams(true, true)) return fail(std::move(*error));

        const auto status = child_.reap();
        if (!status) return std::unexpected(errors::io(program_, status.error()));
        if (WIFSIGNALED(*status)) {
            return std::unexpected(errors::signalled(program_, WTERMSIG(*status)));
        }
        output_.exit_status = WEXITSTATUS(*status);
        return std::move(output_);
    }

  private:
    enum Slot { kOut, kErr, kIn, kExit, kStop, kSlots };

    std::optional<Error> read_streams(bool out_ready, bool err_ready) {
        if (out_ready) {
            if (auto error = read_stream(child_.output(), output_.standard_output)) return error;
        }
        if (err_ready) return read_stream(child_.error_output(), output_.standard_error);
        return std::nullopt;
    }

    std::optional<Error> read_stream(UniqueFd& fd, std::string& sink) {
        if (!fd.valid()) return std::nullopt;
        int failure = 0;
        switch (drain(fd, sink, limits_.output_bytes, failure)) {
            case ReadResult::over_limit:
                return errors::output_limit(program_, limits_.output_bytes);
            case ReadResult::failed:
                return errors::io(program_, failure);
            case ReadResult::open:
            case ReadResult::closed:
                break;
        }
        return std::nullopt;
    }

    // Kills the group while the program is still uncollected, then collects it.
    std::expected<Output, Error> fail(Error error) {
        child_.kill_group();
        static_cast<void>(child_.reap());
        return std::unexpected(std::move(error));
    }

    ChildProcess& child_;
    std::string_view program_;
    std::string_view input_;
    const Limits& limits_;
    Output output_;
    std::size_t written_ = 0;
};

}  // namespace

std::expected<Output, Error> supervise(ChildProcess& child, std::string_view program,
                                       std::string_view input, const Limits& limits, int stop_fd) {
    const std::stop_token scoped = scoped_stop();
    if (stop_fd >= 0 || !scoped.stop_possible()) {
        return Supervision(child, program, input, limits).run(stop_fd);
    }
    // The worker running this may be called off: its stop ends the program like a stop_fd.
    UniqueFd scoped_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!scoped_fd.valid()) return Supervision(child, program, input, limits).run(stop_fd);
    const std::stop_callback on_stop(scoped, [fd = scoped_fd.get()] { signal_stop(fd); });
    return Supervision(child, program, input, limits).run(scoped_fd.get());
}

}  // namespace mirn::bounded_command
