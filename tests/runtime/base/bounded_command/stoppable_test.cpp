/*
 * Checks run_until_stopped, which runs a command with optional standard input, an output limit, a
 * time limit, a stop token and an optional environment, and reports output and exit status or an
 * error. A stop requested through the token ends the program and its group with a stopped error.
 * is_start_failure separates programs that never ran from ones ended for other reasons. A given
 * environment decides both where the program is looked up and what it sees.
 */
#include "bounded_command/stoppable.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "bounded_command/program_lookup.hpp"
#include "fake_helpers.hpp"

namespace mirn::bounded_command {
namespace {

using namespace std::chrono_literals;
using testing::FakeHelpers;

TEST(StoppableRun, InputReachesTheProgramAndItsOutputComesBack) {
    FakeHelpers helpers;
    // printf ends each argument with |, then cat copies the given input, which has no newline, so
    // the output reads a b|-c|typed. Exit status 4 still comes back as a value.
    helpers.add("helper", R"(printf '%s|' "$@"; cat; echo oops >&2; exit 4)");
    const auto ran = run_until_stopped({"helper", {"a b", "-c"}}, std::string("typed"),
                                       kDefaultOutputLimit, 10s, std::stop_token{});
    ASSERT_TRUE(ran.has_value()) << ran.error().text();
    EXPECT_EQ(ran->standard_output, "a b|-c|typed");
    EXPECT_EQ(ran->standard_error, "oops\n");
    EXPECT_EQ(ran->exit_status, 4);
}

TEST(StoppableRun, AStopKillsTheProgramAndItsGroup) {
    FakeHelpers helpers;
    helpers.add("helper", R"(sleep 30 & echo $! > "$1"; wait)");
    std::stop_source stop;
    // The run happens on another thread so this one can request the stop; the 60 s limit ensures
    // the error comes from the stop, not the clock.
    auto running = std::async(std::launch::async, [&] {
        return run_until_stopped({"helper", {helpers.file("grandchild").string()}}, std::nullopt,
                                 kDefaultOutputLimit, 60s, stop.get_token());
    });
    // Once the grandchild's pid is written the program is running, so the stop lands mid-run.
    const auto grandchild = testing::read_pid(helpers.file("grandchild"));
    ASSERT_TRUE(grandchild.has_value());
    stop.request_stop();
    const auto ran = running.get();
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error().kind(), ErrorKind::stopped);
    EXPECT_FALSE(is_start_failure(ran.error()));
    EXPECT_TRUE(testing::eventually([&] { return testing::process_is_dead(*grandchild); }));
}

TEST(StoppableRun, OnlyAProgramThatNeverRanIsAStartFailure) {
    FakeHelpers helpers;
    std::stop_source stopped;
    stopped.request_stop();
    struct Case {
        const char* name;
        Command command;
        std::stop_token stop;
        bool start_failure;
    };
    // A run stopped before it began, or killed at 100 ms while sleeping 5 s, is not a start
    // failure; a missing or empty name is.
    const Case cases[] = {
        {"missing program", {"no-such-helper-anywhere", {}}, {}, true},
        {"empty program name", {"", {}}, {}, true},
        {"stopped before it began", {"true", {}}, stopped.get_token(), false},
        {"killed at its time limit", {"sleep", {"5"}}, {}, false},
    };
    for (const Case& c : cases) {
        const auto ran =
            run_until_stopped(c.command, std::nullopt, kDefaultOutputLimit, 100ms, c.stop);
        ASSERT_FALSE(ran.has_value()) << c.name;
        EXPECT_EQ(is_start_failure(ran.error()), c.start_failure) << c.name;
    }
}

TEST(StoppableRun, AGivenEnvironmentIsTheOneTheProgramIsFoundOnAndRunsWith) {
    FakeHelpers helpers;
    helpers.add("helper", R"(printf '%s' "$MIRN_STOPPABLE_TEST")");
    ::setenv("MIRN_STOPPABLE_TEST", "at the snapshot", 1);
    // The snapshot is taken while the variable reads "at the snapshot"; changing it afterwards
    // must not reach a run given this copy.
    const std::vector<std::string> snapshot = environment_snapshot();
    ::setenv("MIRN_STOPPABLE_TEST", "changed since", 1);
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> environment;
        std::optional<std::string> output;  // none: the program is not found
    };
    // Without PATH the default search path is used, which lacks the helper folder, so both of the
    // last cases end not_found.
    const Case cases[] = {
        {"the snapshot", snapshot, "at the snapshot"},
        {"the process's own, read as the run starts", std::nullopt, "changed since"},
        {"no PATH: the default search path", std::vector<std::string>{"MIRN_STOPPABLE_TEST=x"},
         std::nullopt},
        {"a PATH without the program",
         std::vector<std::string>{"PATH=/nonexistent", "MIRN_STOPPABLE_TEST=x"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto ran = run_until_stopped({"helper", {}}, std::nullopt, kDefaultOutputLimit, 10s,
                                           std::stop_token{}, c.environment);
        if (c.output) {
            ASSERT_TRUE(ran.has_value()) << c.name << ": " << ran.error().text();
            EXPECT_EQ(ran->standard_output, *c.output) << c.name;
        } else {
            ASSERT_FALSE(ran.has_value()) << c.name;
            EXPECT_EQ(ran.error().kind(), ErrorKind::not_found) << c.name;
        }
    }
    ::unsetenv("MIRN_STOPPABLE_TEST");
}

}  // namespace
}  // namespace mirn::bounded_command
