/*
 * Checks run, which takes a program name, its arguments, an output limit in bytes and a time
 * limit. It returns either both output streams and the exit status, or an error with a kind and an
 * exact message. A run counts as finished whenever the program exits, whatever its status. Hitting
 * either limit, being ended by a signal or failing to start are errors. The later tests follow the
 * process group: children a program leaves behind, or a grandchild holding the output pipe, must
 * end with it rather than keep run waiting.
 */
#include "bounded_command/run.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "fake_helpers.hpp"

namespace mirn::bounded_command {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::FakeHelpers;

// Each case gets its own FakeHelpers, so every script is installed under the same name, helper, in
// a fresh folder.
TEST(BoundedRun, FinishedProgramsReportOutputAndStatus) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> args;
        std::size_t output_limit;
        std::string standard_output;
        std::string standard_error;
        int exit_status;
    };
    // The limit is inclusive and applies to each stream on its own. Here 4096 bytes pass a limit
    // of 4096, while 4097 fail in the next test. Two whole mebibytes in total pass under the
    // default, whose message below reads 1 MiB.
    const Case cases[] = {
        {"arguments arrive verbatim, never through a shell",
         R"(for a in "$@"; do printf '[%s]' "$a"; done)",
         {"a b", "$(id)", ";", "*", ""},
         kDefaultOutputLimit,
         "[a b][$(id)][;][*][]",
         "",
         0},
        {"a non-zero exit is a finished run",
         "echo partial; echo oops >&2; exit 3",
         {},
         kDefaultOutputLimit,
         "partial\n",
         "oops\n",
         3},
        {"output exactly at the limit is kept",
         "head -c 4096 /dev/zero | tr '\\0' x",
         {},
         4096,
         std::string(4096, 'x'),
         "",
         0},
        {"standard input is empty, not inherited",
         "cat; echo read-all",
         {},
         kDefaultOutputLimit,
         "read-all\n",
         "",
         0},
        // Writing a full mebibyte to standard error before anything else only finishes when both
        // pipes are drained together.
        {"both streams fill up without stalling",
         "head -c 1048576 /dev/zero >&2; head -c 1048576 /dev/zero",
         {},
         kDefaultOutputLimit,
         std::string(1048576, '\0'),
         std::string(1048576, '\0'),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeHelpers helpers;
        helpers.add("helper", c.script);
        // A non-zero status still yields a value; only succeeded() tells status 0 from status 3.
        const auto result = run("helper", c.args, c.output_limit, 10s);
        ASSERT_TRUE(result.has_value()) << result.error().text();
        EXPECT_EQ(result->standard_output, c.standard_output);
        EXPECT_EQ(result->standard_error, c.standard_error);
        EXPECT_EQ(result->exit_status, c.exit_status);
        EXPECT_EQ(result->succeeded(), c.exit_status == 0);
    }
}

TEST(BoundedRun, LimitsAndSignalsAreFailures) {
    struct Case {
        const char* name;
        const char* script;
        std::size_t output_limit;
        std::chrono::milliseconds time_limit;
        ErrorKind kind;
        const char* text;
    };
    // The messages state limits in units: a limit of 4096 bytes reads as 4 KiB, the time limit
    // appears in ms, and a signal appears by its name and description.
    const Case cases[] = {
        {"time limit", "sleep 30", kDefaultOutputLimit, 200ms, ErrorKind::timed_out,
         "\"helper\" did not finish within 200 ms and was stopped"},
        {"standard output over the limit", "head -c 4097 /dev/zero", 4096, 10s,
         ErrorKind::output_limit, "\"helper\" wrote more than 4 KiB of output and was stopped"},
        {"standard error over the limit", "head -c 4097 /dev/zero >&2", 4096, 10s,
         ErrorKind::output_limit, "\"helper\" wrote more than 4 KiB of output and was stopped"},
        {"endless output", "yes", kDefaultOutputLimit, 10s, ErrorKind::output_limit,
         "\"helper\" wrote more than 1 MiB of output and was stopped"},
        {"ended by a signal", "kill -TERM $$", kDefaultOutputLimit, 10s, ErrorKind::signalled,
         "\"helper\" was ended by SIGTERM (Terminated)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeHelpers helpers;
        helpers.add("helper", c.script);
        const auto result = run("helper", {}, c.output_limit, c.time_limit);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind(), c.kind);
        EXPECT_EQ(result.error().text(), c.text);
    }
}

TEST(BoundedRun, ProgramsThatCannotStartAreExplained) {
    const FakeHelpers helpers;
    const auto not_executable = helpers.add("readonly-helper", "exit 0", /*executable=*/false);
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> args;
        ErrorKind kind;
        std::string text;
    };
    // A non-executable file is passed over on PATH and so is not_found, but named by path it
    // reaches the start and fails with the system's reason. Arguments are counted from 1, leaving
    // out the program, so the second one is argument 2.
    const Case cases[] = {
        {"missing on PATH",
         "no-such-helper",
         {},
         ErrorKind::not_found,
         "program \"no-such-helper\" was not found"},
        {"missing path",
         "/nonexistent/helper",
         {},
         ErrorKind::not_found,
         "program \"/nonexistent/helper\" was not found"},
        {"not executable on PATH is skipped",
         "readonly-helper",
         {},
         ErrorKind::not_found,
         "program \"readonly-helper\" was not found"},
        {"not executable by path",
         not_executable.string(),
         {},
         ErrorKind::start_failed,
         "could not start \"" + not_executable.string() + "\": Permission denied"},
        {"empty program name", "", {}, ErrorKind::invalid_command, "no program was given"},
        {"NUL inside an argument",
         "true",
         {"ok", std::string("a\0b", 3)},
         ErrorKind::invalid_command,
         "argument 2 of \"true\" contains a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The PATH that FakeHelpers set still ends in /usr/bin:/bin, so "true" is found.
        const auto result = run(c.program, c.args, kDefaultOutputLimit, 5s);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind(), c.kind);
        EXPECT_EQ(result.error().text(), c.text);
    }
}

// A program that leaves children behind has finished when it exits, even though they still
// hold the output pipe open: its own output is all there, and what it left goes with it, whether
// it stayed in the program's process group or left it with setsid.
TEST(BoundedRun, WhatAFinishedProgramLeftBehindEndsWithIt) {
    const FakeHelpers helpers;
    // The helper spins until the setsid child's pid file is non-empty, so both pids are recorded
    // before it exits with status 2.
    helpers.add("helper", R"(sleep 30 & echo $! > "$1"; setsid sleep 30 & echo $! > "$2"; )"
                          R"(until [ -s "$2" ]; do :; done; echo done; exit 2)");
    const std::vector<std::string> args{helpers.file("in-group").string(),
                                        helpers.file("own-session").string()};
    const auto started = std::chrono::steady_clock::now();
    const auto result = run("helper", args, kDefaultOutputLimit, 10s);
    // Both sleeps would hold the pipe for 30 s, so returning well inside 5 s shows the run ends
    // with the helper, not with the last holder of the pipe.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    ASSERT_TRUE(result.has_value()) << result.error().text();
    EXPECT_EQ(result->standard_output, "done\n");
    EXPECT_EQ(result->exit_status, 2);
    for (const char* left : {"in-group", "own-session"}) {
        const auto pid = testing::read_pid(helpers.file(left));
        ASSERT_TRUE(pid.has_value()) << left;
        EXPECT_TRUE(eventually([&] { return testing::process_is_gone(*pid); })) << left;
        // Kills any survivor so that a failing case leaves no 30 s sleep behind.
        if (!testing::process_is_gone(*pid)) ::kill(*pid, SIGKILL);
    }
}

// The helper starts a background grandchild that keeps the output pipe open, then either waits
// for it (time limit) or floods its output (output limit). Both limits must take the grandchild
// down with the helper, and the helper itself must be collected, not left a zombie.
TEST(BoundedRun, LimitKillsTheWholeProcessGroup) {
    struct Case {
        const char* name;
        const char* after_start;
        std::chrono::milliseconds time_limit;
        ErrorKind kind;
    };
    const Case cases[] = {
        {"time limit", "wait", 300ms, ErrorKind::timed_out},
        {"output limit", "head -c 8192 /dev/zero; wait", 10s, ErrorKind::output_limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeHelpers helpers;
        helpers.add("helper",
                    std::string("sleep 30 & echo $! > \"$1\"; echo $$ > \"$2\"; ") + c.after_start);
        const std::vector<std::string> args{helpers.file("grandchild").string(),
                                            helpers.file("child").string()};
        const auto result = run("helper", args, 4096, c.time_limit);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind(), c.kind);

        const auto grandchild = testing::read_pid(helpers.file("grandchild"));
        const auto child = testing::read_pid(helpers.file("child"));
        ASSERT_TRUE(grandchild && child);
        // This is checked at once, without eventually: run must already have reaped the helper
        // when it returns.
        EXPECT_TRUE(testing::process_is_gone(*child));
        // The grandchild's parent is gone, so it may linger as a zombie that is not ours;
        // process_is_dead accepts that.
        EXPECT_TRUE(eventually([&] { return testing::process_is_dead(*grandchild); }));
    }
}

}  // namespace
}  // namespace mirn::bounded_command
