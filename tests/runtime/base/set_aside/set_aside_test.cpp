/*
 * Tests the set-aside helpers. They rename an unreadable file beside itself under a name marked
 * unreadable and stamped with the UTC time, add a counter when that name is taken, and log the
 * move. Each test works in its own temporary directory, which is removed afterwards. The fixed
 * time when_ keeps the names predictable.
 */
#include "set_aside/set_aside.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "log/capture.hpp"

namespace mirn::set_aside {
namespace {

using namespace std::chrono_literals;

class SetAsideTest : public ::testing::Test {
  protected:
    SetAsideTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mirn-aside-XXXXXX");
        // mkdtemp replaces the XXXXXX in pattern's buffer in place, creates that directory, and
        // returns the buffer.
        dir_ = ::mkdtemp(pattern.data());
    }
    ~SetAsideTest() override { std::filesystem::remove_all(dir_); }

    void write(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path dir_;
    // 2026-12-14 14:15:09 UTC
    const std::chrono::system_clock::time_point when_ =
        std::chrono::system_clock::time_point(1797257709s);
};

TEST_F(SetAsideTest, NamesSayUnreadableAndWhenInUtc) {
    EXPECT_EQ(aside_name(dir_ / "settings.json", when_),
              dir_ / "settings.json.unreadable-20261214T141509Z");
    // The third argument adds a -N suffix after the timestamp.
    EXPECT_EQ(aside_name(dir_ / "settings.json", when_, 3),
              dir_ / "settings.json.unreadable-20261214T141509Z-3");
}

TEST_F(SetAsideTest, MovesTheFileBesideItNeverReplacingAnEarlierOne) {
    const auto path = dir_ / "settings.json";
    write(path, "{ first");
    const log::CaptureForTesting capture;
    const auto first = move_aside(path, "not JSON", when_);
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_EQ(*first, aside_name(path, when_));
    EXPECT_FALSE(std::filesystem::exists(path));

    write(path, "[second]");
    // Same path and time as the first move, so the plain name is taken and suffix 2 is used. The
    // earlier file is not replaced.
    const auto second = move_aside(path, "not an object", when_);
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_EQ(*second, aside_name(path, when_, 2));
    EXPECT_EQ(read(*first), "{ first");
    EXPECT_EQ(read(*second), "[second]");

    const auto events = capture.events();
    // One log event per move. The second event carries the original path, the destination and the
    // reason passed in.
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[1].field("path"), path.string());
    EXPECT_EQ(events[1].field("moved_to"), second->string());
    EXPECT_EQ(events[1].field("error"), "not an object");
}

TEST_F(SetAsideTest, AFileThatCannotMoveStaysAndSaysWhy) {
    const log::CaptureForTesting capture;
    // A missing file cannot be moved. The error names it and nothing is logged.
    const auto moved = move_aside(dir_ / "absent.json", "not JSON", when_);
    ASSERT_FALSE(moved.has_value());
    EXPECT_NE(moved.error().find("absent.json could not be moved aside"), std::string::npos)
        << moved.error();
    EXPECT_TRUE(capture.events().empty());
}

}  // namespace
}  // namespace mirn::set_aside
