/*
 * Copies the name and arguments into a Command, starts it with no input pipe, and hands it to
 * supervise with both limits. A start error is returned unchanged.
 */
#include "bounded_command/run.hpp"

#include "bounded_command/child_process.hpp"
#include "bounded_command/supervise.hpp"

namespace mirn::bounded_command {

std::expected<Output, Error> run(std::string_view program, std::span<const std::string> args,
                                 std::size_t output_limit, std::chrono::milliseconds time_limit) {
    const Command command{std::string(program), {args.begin(), args.end()}};
    auto child = ChildProcess::start(command, /*with_input=*/false);
    if (!child) return std::unexpected(std::move(child.error()));
    return supervise(*child, command.program, {}, Limits{output_limit, time_limit});
}

}  // namespace mirn::bounded_command
