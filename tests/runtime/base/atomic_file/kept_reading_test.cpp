// A document read once is read again only when it changed: never while it stays the same, always
// after a write in place, a replacement or a removal, and always while it was just written.

#include "atomic_file/kept_reading.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "atomic_file/atomic_file.hpp"

namespace mirn::atomic_file {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string("(none)");
}

// Longer than the time after its last change a file needs to count as settled.
void let_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); }

TEST(KeptReading, ASettledFileIsReadOnceAndEveryChangeIsReadAgain) {
    std::string pattern = ::testing::TempDir() + "kept_reading_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path path = fs::path(pattern) / "settings.json";
    std::ofstream(path) << "first";

    KeptReading<std::string> kept;
    int reads = 0;
    const auto get = [&] {
        return *kept.get(path, [&] {
            ++reads;
            return contents(path);
        });
    };

    // Just written: two writes within one tick of the file system's clock look alike.
    EXPECT_EQ(get(), "first");
    EXPECT_EQ(get(), "first");
    EXPECT_EQ(reads, 2);

    let_settle();
    EXPECT_EQ(get(), "first");
    EXPECT_EQ(get(), "first");
    EXPECT_EQ(get(), "first");
    EXPECT_EQ(reads, 3);

    // Written in place with the same size.
    std::ofstream(path) << "other";
    EXPECT_EQ(get(), "other");
    let_settle();
    EXPECT_EQ(get(), "other");
    const int before_replacement = reads;
    ASSERT_TRUE(write(path, "replaced"));
    EXPECT_EQ(get(), "replaced");
    EXPECT_GT(reads, before_replacement);

    fs::remove(path);
    EXPECT_EQ(get(), "(none)");
    let_settle();
    const int after_removal = reads;
    EXPECT_EQ(get(), "(none)");
    EXPECT_EQ(get(), "(none)");
    EXPECT_EQ(reads, after_removal);

    // Another path is another document.
    const fs::path other = fs::path(pattern) / "state.json";
    std::ofstream(other) << "state";
    EXPECT_EQ(*kept.get(other, [&] { return contents(other); }), "state");
    fs::remove_all(pattern);
}

}  // namespace
}  // namespace mirn::atomic_file
