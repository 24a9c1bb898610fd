/*
 * Checks start_detached, which launches a command found on the PATH that FakeHelpers sets and
 * answers only whether the launch worked; the helper folder is passed as its second argument. The
 * program keeps running after the call, so each helper script leaves a file that the test polls
 * for with eventually. The pid written there is then watched until /proc no longer lists it, which
 * can only happen once the finished program has been reaped rather than left a zombie. Commands
 * that cannot start come back as errors, and the test compares their kind.
 */
#include "bounded_command/detached.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fake_helpers.hpp"

namespace mirn::bounded_command {
namespace {

using testing::eventually;
using testing::FakeHelpers;

// Reads the whole file; a file that cannot be opened yields an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DetachedStart, ProgramGetsItsArgumentsAndIsCollectedWhenItEnds) {
    const FakeHelpers helpers;
    const auto record = helpers.file("record");
    // Records its arguments and where its standard input and error lead, then its pid.
    const std::string script = "printf '[%s]' \"$@\" > '" + record.string() +
                               ".tmp'; echo \" $(readlink /proc/$$/fd/0) $(readlink "
                               "/proc/$$/fd/2)\" >> '" +
                               record.string() + ".tmp'; echo $$ > '" +
                               helpers.file("pid").string() + "'; mv '" + record.string() +
                               ".tmp' '" + record.string() + "'";
    helpers.add("tool", script);
    ASSERT_TRUE(start_detached({"tool", {"a b", "$(id)", "--x=;"}}, helpers.dir().string()));
    // The script renames its .tmp file into place as its last step, so once the record exists its
    // contents are final.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(record); }));
    // Each argument arrives as one unexpanded word, so "a b", "$(id)" and "--x=;" print as three
    // bracketed items. Both standard input and standard error resolve to /dev/null.
    EXPECT_EQ(read_file(record), "[a b][$(id)][--x=;] /dev/null /dev/null\n");
    const auto pid = testing::read_pid(helpers.file("pid"));
    ASSERT_TRUE(pid);
    // This uses process_is_gone, not process_is_dead: a zombie still has its /proc entry, so this
    // passes only once something has waited on the program.
    EXPECT_TRUE(eventually([&] { return testing::process_is_gone(*pid); }));
}

TEST(DetachedStart, ProgramsEndingAtDifferentTimesAreAllCollected) {
    const FakeHelpers helpers;
    // These are sleeps in seconds, so the programs end in a different order from the one they
    // started in; for example, tool2 ends after 0.1 s, before tool1 after 0.3 s.
    const char* const waits[] = {"0", "0.3", "0.1", "0.6"};
    std::vector<std::filesystem::path> pid_files;
    for (std::size_t i = 0; i < std::size(waits); ++i) {
        const auto pid_file = helpers.file("pid" + std::to_string(i));
        // The pid file is written under a .tmp name and moved into place, so its existence means
        // the pid is complete.
        helpers.add("tool" + std::to_string(i), "echo $$ > '" + pid_file.string() + ".tmp'; mv '" +
                                                    pid_file.string() + ".tmp' '" +
                                                    pid_file.string() + "'; sleep " + waits[i]);
        ASSERT_TRUE(start_detached({"tool" + std::to_string(i), {}}, helpers.dir().string()));
        pid_files.push_back(pid_file);
    }
    for (const auto& pid_file : pid_files) {
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(pid_file); }));
        const auto pid = testing::read_pid(pid_file);
        ASSERT_TRUE(pid);
        EXPECT_TRUE(eventually([&] { return testing::process_is_gone(*pid); })) << pid_file;
    }
}

TEST(DetachedStart, RefusesWhatCannotStart) {
    const FakeHelpers helpers;
    // This file is on PATH but only readable; the case below expects it to be reported as
    // not_found, like a missing program.
    helpers.add("unreadable", "exit 0", /*executable=*/false);
    struct Case {
        const char* name;
        Command command;
        ErrorKind kind;
    };
    const Case cases[] = {
        {"missing", {"absent-tool", {}}, ErrorKind::not_found},
        {"not executable", {"unreadable", {}}, ErrorKind::not_found},
        {"NUL in an argument", {"sh", {std::string("a\0b", 3)}}, ErrorKind::invalid_command},
        {"empty name", {"", {}}, ErrorKind::invalid_command},
    };
    for (const Case& c : cases) {
        const auto started = start_detached(c.command, helpers.dir().string());
        ASSERT_FALSE(started.has_value()) << c.name;
        EXPECT_EQ(started.error().kind(), c.kind) << c.name;
    }
}

}  // namespace
}  // namespace mirn::bounded_command
