/*
 * A started child is handed to a watcher thread that runs supervise and stores the result under
 * the Watch's mutex. The AsyncCommand owns that heap-held Watch and reads the result in try_wait.
 * On destruction it signals an eventfd so the watcher stops, and then joins it.
 */
#include "bounded_command/async_command.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include "bounded_command/child_process.hpp"
#include "bounded_command/supervise.hpp"
#include "rt/unique_fd.hpp"

namespace mirn::bounded_command {

using mirn::rt::UniqueFd;

struct AsyncCommand::Watch {
    mutable std::mutex mutex;
    std::optional<Outcome> outcome;
    UniqueFd stop;        // written once to make the watcher kill the program and finish
    std::thread watcher;  // joined by ~AsyncCommand

    void request_stop() const {
        const std::uint64_t one = 1;
        // Adding 1 to the eventfd counter makes its descriptor readable; that descriptor is the
        // stop handle passed to supervise. An interrupted write is retried.
        while (::write(stop.get(), &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
};

AsyncCommand::AsyncCommand(std::unique_ptr<Watch> watch) noexcept : watch_(std::move(watch)) {}
AsyncCommand::AsyncCommand(AsyncCommand&&) noexcept = default;

AsyncCommand& AsyncCommand::operator=(AsyncCommand&& other) noexcept {
    if (this != &other) {
        // The old watch moves into a temporary whose destructor stops and joins its watcher before
        // this assignment returns.
        AsyncCommand dropped(std::move(*this));
        watch_ = std::move(other.watch_);
    }
    return *this;
}

AsyncCommand::~AsyncCommand() {
    if (!watch_) return;
    // Stopping is requested even after the program has finished, since the watcher must still be
    // joined before the Watch it points to is freed.
    watch_->request_stop();
    if (watch_->watcher.joinable()) watch_->watcher.join();
}

std::optional<AsyncCommand::Outcome> AsyncCommand::try_wait() const {
    if (!watch_) return std::nullopt;
    const std::lock_guard lock(watch_->mutex);
    return watch_->outcome;
}

std::expected<AsyncCommand, Error> spawn_prepared(Command command, std::optional<std::string> input,
                                                  std::size_t output_limit,
                                                  std::chrono::milliseconds time_limit) {
    auto watch = std::make_unique<AsyncCommand::Watch>();
    watch->stop.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!watch->stop.valid()) return std::unexpected(errors::start_failed(command.program, errno));

    auto child = ChildProcess::start(command, input.has_value());
    if (!child) return std::unexpected(std::move(child.error()));

    const std::string program_name = command.program;
    // The raw pointer stays valid for the thread's whole life because the Watch is heap-owned and
    // ~AsyncCommand joins the thread before freeing it.
    AsyncCommand::Watch* shared = watch.get();
    try {
        watch->watcher =
            std::thread([shared, child = std::move(*child), program = std::move(command.program),
                         input = std::move(input).value_or(std::string()),
                         limits = Limits{output_limit, time_limit}]() mutable {
                auto outcome = supervise(child, program, input, limits, shared->stop.get());
                const std::lock_guard lock(shared->mutex);
                shared->outcome = std::move(outcome);
            });
    } catch (const std::system_error& error) {
        // The lambda (and the child inside it) is gone: the child was killed and collected.
        return std::unexpected(errors::start_failed(program_name, error.code().value()));
    }
    return AsyncCommand(std::move(watch));
}

}  // namespace mirn::bounded_command
