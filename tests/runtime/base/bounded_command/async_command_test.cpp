/*
 * Tests AsyncCommand, which spawn_prepared starts from a helper name and argument list, with
 * optional standard input, an output byte limit and a time limit. Callers poll try_wait, which
 * gives nothing while the program runs and then an Outcome with the output streams and exit
 * status, or an Error with a kind. FakeHelpers provides named helper scripts for as long as the
 * object lives, and eventually retries a condition until it holds. The cases cover finished runs,
 * limits and signals reported as errors, a missing program, and destroying a running command,
 * which must end its process group.
 */
#include "bounded_command/async_command.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake_helpers.hpp"

namespace mirn::bounded_command {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::FakeHelpers;

AsyncCommand::Outcome wait_for(const AsyncCommand& command) {
    std::optional<AsyncCommand::Outcome> outcome;
    // try_wait is polled until it gives a result, and the last result is kept in outcome.
    EXPECT_TRUE(eventually([&] { return (outcome = command.try_wait()).has_value(); }));
    // If the command never finished, an io error stands in, so the caller's check fails with
    // readable text.
    return outcome.value_or(std::unexpected(Error(ErrorKind::io, "never finished")));
}

std::string patterned_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    // Bytes vary from one position to the next and include zero, so a dropped, repeated or
    // reordered chunk changes the result.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

TEST(AsyncCommand, FinishedProgramsReportTheirOutcome) {
    // Input far beyond a pipe's buffer only arrives whole when feeding and draining interleave.
    const std::string big_input = patterned_bytes(3 * 1024 * 1024);
    struct Case {
        const char* name;
        const char* script;
        std::optional<std::string> input;
        std::string standard_output;
        std::string standard_error;
        int exit_status;
    };
    const Case cases[] = {
        {"input is fed and echoed back", "exec cat", big_input, big_input, "", 0},
        {"input the program never reads is dropped", "echo ignored; exit 0", big_input, "ignored\n",
         "", 0},
        {"no input reads as empty", "cat; echo end >&2; exit 4", std::nullopt, "", "end\n", 4},
        {"arguments arrive verbatim", R"(printf '%s|' "$@")", std::nullopt, "x y|$HOME|", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeHelpers helpers;
        helpers.add("helper", c.script);
        // The 4 MiB output limit leaves room for the 3 MiB echoed back.
        auto command = spawn_prepared({"helper", {"x y", "$HOME"}}, c.input, 4 * 1024 * 1024, 20s);
        ASSERT_TRUE(command.has_value()) << command.error().text();
        const auto outcome = wait_for(*command);
        ASSERT_TRUE(outcome.has_value()) << outcome.error().text();
        // Sizes are compared first so a mismatch prints short numbers, while the full comparison
        // uses EXPECT_TRUE to avoid printing megabytes.
        EXPECT_EQ(outcome->standard_output.size(), c.standard_output.size());
        EXPECT_TRUE(outcome->standard_output == c.standard_output);
        EXPECT_EQ(outcome->standard_error, c.standard_error);
        EXPECT_EQ(outcome->exit_status, c.exit_status);
        // A second try_wait after completion gives the same outcome again.
        const auto again = command->try_wait();
        ASSERT_TRUE(again && again->has_value());
        EXPECT_EQ((*again)->exit_status, c.exit_status);
    }
}

TEST(AsyncCommand, LimitsAndSignalsAreRunnerFailures) {
    struct Case {
        const char* name;
        const char* script;
        std::chrono::milliseconds time_limit;
        ErrorKind kind;
    };
    const Case cases[] = {
        {"time limit", "sleep 30", 200ms, ErrorKind::timed_out},
        {"output limit", "yes", 20s, ErrorKind::output_limit},
        {"ended by a signal", "kill -KILL $$", 20s, ErrorKind::signalled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeHelpers helpers;
        helpers.add("helper", c.script);
        auto command = spawn_prepared({"helper", {}}, std::nullopt, 65536, c.time_limit);
        ASSERT_TRUE(command.has_value()) << command.error().text();
        const auto outcome = wait_for(*command);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().kind(), c.kind);
        // Every such error names the helper in quotes.
        EXPECT_NE(outcome.error().text().find("\"helper\""), std::string::npos);
    }
}

TEST(AsyncCommand, MissingProgramFailsToStart) {
    const FakeHelpers helpers;
    // A missing program fails in spawn_prepared itself, so there is no command to poll.
    const auto command = spawn_prepared({"no-such-helper", {}}, "input", kDefaultOutputLimit, 5s);
    ASSERT_FALSE(command.has_value());
    EXPECT_EQ(command.error().kind(), ErrorKind::not_found);
    EXPECT_EQ(command.error().text(), "program \"no-such-helper\" was not found");
}

// A running command answers "still running" at once, and dropping it takes down the helper and
// its background child, collecting the helper so that no zombie stays behind.
TEST(AsyncCommand, DroppingARunningCommandKillsItsGroup) {
    const FakeHelpers helpers;
    // The helper writes its background sleep's pid to the first argument's file and its own pid to
    // the second, then waits so it keeps running.
    helpers.add("helper", R"(sleep 60 & echo $! > "$1"; echo $$ > "$2"; wait)");
    std::optional<pid_t> grandchild;
    std::optional<pid_t> child;
    {
        auto command = spawn_prepared(
            {"helper", {helpers.file("grandchild").string(), helpers.file("child").string()}},
            std::nullopt, kDefaultOutputLimit, 120s);
        ASSERT_TRUE(command.has_value()) << command.error().text();
        grandchild = testing::read_pid(helpers.file("grandchild"));
        child = testing::read_pid(helpers.file("child"));
        ASSERT_TRUE(grandchild && child);
        // A command still running gives no outcome yet.
        EXPECT_FALSE(command->try_wait().has_value());
    }
    // Leaving the block destroys the command. The helper must be gone at once because it was
    // collected, while the grandchild is not the command's child and is checked with eventually.
    EXPECT_TRUE(testing::process_is_gone(*child));
    EXPECT_TRUE(eventually([&] { return testing::process_is_dead(*grandchild); }));
}

}  // namespace
}  // namespace mirn::bounded_command
