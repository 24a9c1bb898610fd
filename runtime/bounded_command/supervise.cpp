/*
 * Runs the input and output of a child that has already been started, within a time limit, an
 * output cap and an outside stop descriptor. Each round, supervise polls the child's output, error
 * and input pipes, its exit descriptor and `stop_fd`. It drains readable pipes into `Output`,
 * feeds `input` as the input pipe accepts it, and asks the child whether it has ended. A timeout,
 * a cap breach, a stop or an I/O error all take one path that kills the child's group and collects
 * it. A normal end collects the child and turns its wait status into an exit code or a signal
 * error.
 */
#include "bounded_command/supervise.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <optional>

namespace bounded_command {
namespace {

using Clock = std::chrono::steady_clock;

// Without a process handle to wait on, the end of the program is checked this often.
constexpr std::chrono::milliseconds kExitCheckInterval{20};
// Each read asks for up to this many bytes, so a stream can already be past its limit by up to one
// chunk when drain reports it.
constexpr std::size_t kReadChunk = 64 * 1024;

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the whole process.
// This blocks it on the calling thread while the runner writes, and discards one it raised.
class SigpipeBlock {
  public:
    SigpipeBlock() {
        sigemptyset(&pipe_only_);
        sigaddset(&pipe_only_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_only_, &previous_);
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        // A SIGPIPE that was already pending before the block is not this call's; remembering it
        // keeps the destructor from consuming it.
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;
    ~SigpipeBlock() {
        if (!was_pending_) {
            const timespec no_wait{0, 0};
            // The zero timeout takes any SIGPIPE raised during the block without waiting, so
            // restoring the mask below cannot deliver it.
            while (::sigtimedwait(&pipe_only_, nullptr, &no_wait) == SIGPIPE) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

  private:
    sigset_t pipe_only_{};
    sigset_t previous_{};
    bool was_pending_ = false;
};

// open: the pipe is empty for now; closed: end of file was reached and the descriptor released;
// over_limit: the sink grew past the limit; failed: read returned an error, which is kept in
// `failure`.
enum class ReadResult { open, closed, over_limit, failed };

// Reads what the pipe holds now into `sink`; closes the pipe at its end.
ReadResult drain(UniqueFd& fd, std::string& sink, std::size_t limit, int& failure) {
    std::array<char, kReadChunk> buffer{};
    while (true) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got > 0) {
            sink.append(buffer.data(), static_cast<std::size_t>(got));
            // The check comes after the append, so exactly `limit` bytes pass and one more fails:
            // with a limit of 10, a sink of 10 bytes is fine and 11 is over.
            if (sink.size() > limit) return ReadResult::over_limit;
            continue;
        }
        if (got == 0) {
            fd.reset();
            return ReadResult::closed;
        }
        // A signal cut the read short and nothing was lost, so it reads again.
        if (errno == EINTR) continue;
        // EAGAIN only comes back from a non-blocking descriptor; here it means the pipe is empty
        // but still open, so the caller polls again.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadResult::open;
        failure = errno;
        return ReadResult::failed;
    }
}

// Writes what the pipe takes now; closes it when everything is written or the reader has gone
// (a program may stop reading early, which is its own business).
std::optional<int> feed(UniqueFd& fd, std::string_view input, std::size_t& written) {
    // `written` belongs to the caller, so a partial write resumes where the previous round
    // stopped.
    while (written < input.size()) {
        const ssize_t put = ::write(fd.get(), input.data() + written, input.size() - written);
        if (put > 0) {
            written += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        // The pipe is full; the descriptor stays open and the next POLLOUT resumes the feed.
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::nullopt;
        // With SIGPIPE blocked, a reader that has gone shows up as EPIPE and falls through to
        // close the pipe like a finished write; any other error is handed back with the descriptor
        // left open.
        if (put < 0 && errno != EPIPE) return errno;
        break;
    }
    // Closing the pipe is what tells the program its input has ended.
    fd.reset();
    return std::nullopt;
}

int poll_timeout(Clock::duration remaining, bool watch_exit_by_polling) {
    // Rounded up so that a remainder such as 0.4 ms waits 1 ms rather than 0, which would spin the
    // loop until the deadline.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(remaining);
    // Example: with 1.5 s left and no exit descriptor, the wait is 20 ms instead of 1500.
    if (watch_exit_by_polling) wait = std::min(wait, kExitCheckInterval);
    // A deadline already passed gives a negative count; poll gets 0 and returns at once.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
}

}  // namespace

std::expected<Output, Error> supervise(ChildProcess& child, std::string_view program,
                                       std::string_view input, const Limits& limits, int stop_fd) {
    const auto deadline = Clock::now() + limits.time;
    // It is held for the whole call, since feed may write in any round.
    const SigpipeBlock sigpipe_block;

    // Kills the group while the program is still uncollected, then collects it.
    auto fail = [&](Error error) -> std::expected<Output, Error> {
        child.kill_group();
        child.reap();
        return std::unexpected(std::move(error));
    };

    Output output;
    std::size_t written = 0;
    // With nothing to send, closing at once lets the program see end of input instead of waiting
    // for data.
    if (child.input().valid() && input.empty()) child.input().reset();
    bool ended = false;

    // The loop goes on after the program has ended until both output pipes close, since a process
    // that inherited them may still write; the deadline bounds that wait. The input pipe does not
    // keep the loop going.
    while (child.output().valid() || child.error_output().valid() || !ended) {
        const auto now = Clock::now();
        // The deadline is checked at the top of every round, including after an interrupted poll,
        // and each poll waits at most the time remaining.
        if (now >= deadline) return fail(errors::timed_out(program, limits.time));

        enum Slot { kOut, kErr, kIn, kExit, kStop, kSlots };
        std::array<pollfd, kSlots> fds{};
        fds[kOut] = {child.output().get(), POLLIN, 0};
        fds[kErr] = {child.error_output().get(), POLLIN, 0};
        fds[kIn] = {child.input().get(), POLLOUT, 0};
        // poll ignores an entry whose descriptor is negative, which switches off the exit slot
        // once the end has been seen.
        fds[kExit] = {ended ? -1 : child.exit_fd(), POLLIN, 0};
        fds[kStop] = {stop_fd, POLLIN, 0};
        // Without an exit descriptor the end is only learned by asking the child, so the poll wait
        // is cut to kExitCheckInterval.
        const bool poll_for_exit = !ended && child.exit_fd() < 0;
        const int ready =
            ::poll(fds.data(), fds.size(), poll_timeout(deadline - now, poll_for_exit));
        if (ready < 0 && errno != EINTR) return fail(errors::io(program, errno));
        // Interrupted by a signal: the round starts again, which re-checks the deadline.
        if (ready < 0) continue;

        // The stop is checked before the streams, so it wins over output that arrives in the same
        // round.
        if (fds[kStop].revents != 0) return fail(errors::stopped(program));

        struct Stream {
            Slot slot;
            UniqueFd& fd;
            std::string& sink;
        };
        for (const Stream& stream : {Stream{kOut, child.output(), output.standard_output},
                                     Stream{kErr, child.error_output(), output.standard_error}}) {
            // Any event counts, hang-up and error included, so that drain itself reads the end of
            // file or the error.
            if (fds[stream.slot].revents == 0) continue;
            int failure = 0;
            switch (drain(stream.fd, stream.sink, limits.output_bytes, failure)) {
                case ReadResult::over_limit:
                    return fail(errors::output_limit(program, limits.output_bytes));
                case ReadResult::failed:
                    return fail(errors::io(program, failure));
                case ReadResult::open:
                case ReadResult::closed:
                    break;
            }
        }
        if (fds[kIn].revents != 0) {
            if (const auto failure = feed(child.input(), input, written)) {
                return fail(errors::io(program, *failure));
            }
        }
        // has_ended is asked only when the exit descriptor fired or there is none, and once it
        // answers true it is not asked again.
        if (!ended && (poll_for_exit || fds[kExit].revents != 0)) ended = child.has_ended();
    }

    // The child is collected only after both output pipes have closed and its end has been seen.
    const auto status = child.reap();
    if (!status) return std::unexpected(errors::io(program, status.error()));
    // A program ended by a signal has no exit code, so the signal number is reported instead.
    if (WIFSIGNALED(*status)) return std::unexpected(errors::signalled(program, WTERMSIG(*status)));
    output.exit_status = WEXITSTATUS(*status);
    return output;
}

}  // namespace bounded_command
