#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "bounded_command/command.hpp"
#include "bounded_command/error.hpp"

namespace mirn::bounded_command {

// A program started by spawn_prepared. A watcher thread feeds its input, drains its output and
// enforces the limits while it runs, so polling is never needed for progress. Dropping a command
// that still runs kills its process group and collects it.
class AsyncCommand {
  public:
    using Outcome = std::expected<Output, Error>;

    AsyncCommand(AsyncCommand&&) noexcept;
    AsyncCommand& operator=(AsyncCommand&&) noexcept;
    AsyncCommand(const AsyncCommand&) = delete;
    AsyncCommand& operator=(const AsyncCommand&) = delete;
    ~AsyncCommand();

    // Answers at once: nothing while the program runs; afterwards its outcome, the same one on
    // every later call.
    std::optional<Outcome> try_wait() const;

  private:
    struct Watch;
    explicit AsyncCommand(std::unique_ptr<Watch> watch) noexcept;
    friend std::expected<AsyncCommand, Error> spawn_prepared(Command, std::optional<std::string>,
                                                             std::size_t,
                                                             std::chrono::milliseconds);

    std::unique_ptr<Watch> watch_;
};

// Starts `command` with `input` (when given) as its standard input, under the same limits and
// rules as run(). Fails only when the program cannot be started.
std::expected<AsyncCommand, Error> spawn_prepared(Command command, std::optional<std::string> input,
                                                  std::size_t output_limit,
                                                  std::chrono::milliseconds time_limit);

}  // namespace mirn::bounded_command
