// Helper programs never outlive the process that started them, nor a worker that is called off.
#include "bounded_command/helper_groups.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stop_token>
#include <string>
#include <vector>

#include "bounded_command/run.hpp"
#include "bounded_command/stop_scope.hpp"
#include "fake_helpers.hpp"

namespace mirn::bounded_command {
namespace {

using namespace std::chrono_literals;
using testing::FakeHelpers;

// Writes its pid and the pid of a child it leaves in its group, then waits for the child.
constexpr std::string_view kStubborn =
    R"(trap '' TERM; sleep 60 & echo $! > "$2"; echo $$ > "$1"; wait)";
constexpr std::string_view kPolite =
    R"(trap 'touch "$3"; exit 0' TERM; sleep 60 & echo $! > "$2"; echo $$ > "$1"; wait)";

TEST(HelperGroups, EndingTheProcessEndsEveryHelperGroupTermFirst) {
    struct Case {
        std::string_view name;
        std::string_view body;
        // Whether the helper saw TERM before anything harder.
        bool saw_term;
        // As long as the helper could want: ending returns once the groups are gone, and one that
        // ignores TERM never goes of itself, while one that honours it must be let finish its
        // trap however busy the machine.
        std::chrono::milliseconds grace;
    };
    for (const Case& c : {Case{"ignores TERM", kStubborn, false, 300ms},
                          Case{"honours TERM", kPolite, true, 120s}}) {
        SCOPED_TRACE(c.name);
        const FakeHelpers helpers;
        helpers.add("helper", c.body);
        const std::string args[] = {helpers.file("leader").string(), helpers.file("child").string(),
                                    helpers.file("termed").string()};
        auto running =
            std::async(std::launch::async, [&] { return run("helper", args, 4096, 120s); });
        const auto leader = testing::read_pid(helpers.file("leader"));
        const auto child = testing::read_pid(helpers.file("child"));
        ASSERT_TRUE(leader && child);
        // The helper may run before the thread that started it has noted its group.
        ASSERT_TRUE(testing::eventually([] { return tracked_groups() == 1U; }));

        end_helper_groups(c.grace);
        static_cast<void>(running.get());
        EXPECT_TRUE(testing::eventually([&] { return testing::process_is_dead(*child); }));
        EXPECT_TRUE(testing::process_is_dead(*leader));
        EXPECT_EQ(std::filesystem::exists(helpers.file("termed")), c.saw_term);
        EXPECT_EQ(tracked_groups(), 0U);
    }
}

// A helper still running when the process ends takes every descendant with it: one in its group,
// one that left it with setsid, and one whose parent has already gone.
TEST(HelperGroups, EndingTheProcessEndsEveryDescendantOfAHelper) {
    const FakeHelpers helpers;
    helpers.add("helper", R"(trap '' TERM; sleep 60 & echo $! > "$1"; )"
                          R"(setsid sh -c 'trap "" TERM; sleep 60' & echo $! > "$2"; )"
                          R"(sh -c 'sleep 60 & echo $! > "$0"' "$3"; wait)");
    const std::string args[] = {helpers.file("in-group").string(),
                                helpers.file("own-session").string(),
                                helpers.file("orphan").string()};
    auto running = std::async(std::launch::async, [&] { return run("helper", args, 4096, 120s); });
    std::vector<pid_t> left;
    for (const std::string& file : args) {
        const auto pid = testing::read_pid(file);
        ASSERT_TRUE(pid.has_value()) << file;
        left.push_back(*pid);
    }
    ASSERT_TRUE(testing::eventually([] { return tracked_groups() == 1U; }));
    end_helper_groups(200ms);
    static_cast<void>(running.get());
    for (const pid_t pid : left) {
        EXPECT_TRUE(testing::eventually([&] { return testing::process_is_gone(pid); })) << pid;
        if (!testing::process_is_gone(pid)) ::kill(pid, SIGKILL);
    }
    EXPECT_EQ(tracked_groups(), 0U);
}

TEST(HelperGroups, AWorkerCalledOffTakesItsHelperWithIt) {
    const FakeHelpers helpers;
    helpers.add("helper", kStubborn);
    const std::string args[] = {helpers.file("leader").string(), helpers.file("child").string()};
    std::stop_source stop;
    auto running = std::async(std::launch::async, [&] {
        const StopScope scope(stop.get_token());
        return run("helper", args, 4096, 120s);
    });
    const auto child = testing::read_pid(helpers.file("child"));
    ASSERT_TRUE(child);
    stop.request_stop();
    const auto ran = running.get();
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error().kind(), ErrorKind::stopped);
    EXPECT_TRUE(testing::eventually([&] { return testing::process_is_dead(*child); }));
    // Outside every scope nothing is stopped.
    EXPECT_FALSE(scoped_stop().stop_possible());
}

}  // namespace
}  // namespace mirn::bounded_command
