// A page's files followed off the window's thread: another program's save is read and handed to
// the page, wherever the file sits, and never while a change of the person's waits.
#include "panes/kit/followed_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "support/private_home.hpp"

namespace settings::panes {
namespace {

namespace fs = std::filesystem;

// Saves `text` at `file` as another program does: a new file renamed over the old one.
void save(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file.string() + ".new") << text;
    fs::rename(file.string() + ".new", file);
}

// Delivers until `done`, 10 s at most; whether it became true.
bool delivered_until(FollowedFiles& files, bool hold, const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
        files.deliver(hold);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A page that follows one file, and a second one whose reading tells that the watch has looked
// at the files since it was written.
struct Follows {
    FollowedFiles files;
    std::optional<std::string> shown;
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    std::optional<std::string> marker;

    explicit Follows(const fs::path& file, const fs::path& marker_file = {}) {
        files.add(
            {file},
            [file, reads = reads]() -> FollowedFiles::Reading {
                ++*reads;
                return std::make_shared<std::string>(testing::read_text(file));
            },
            [this](FollowedFiles::Reading reading) {
                shown = *std::static_pointer_cast<std::string>(reading);
            });
        if (marker_file.empty()) return;
        files.add(
            {marker_file},
            [marker_file]() -> FollowedFiles::Reading {
                return std::make_shared<std::string>(testing::read_text(marker_file));
            },
            [this](FollowedFiles::Reading reading) {
                marker = *std::static_pointer_cast<std::string>(reading);
            });
    }
};

TEST(FollowedFiles, AnotherProgramsSaveIsReadAndHandedToThePage) {
    struct Case {
        const char* name;
        // Makes what is there before the page follows the file; answers the file followed and
        // the file another program then saves.
        std::function<std::pair<fs::path, fs::path>(const fs::path& root)> arrange;
    };
    const Case cases[] = {
        {"a file replaced in its folder",
         [](const fs::path& root) {
             save(root / "config" / "doc.json", "before");
             return std::pair(root / "config" / "doc.json", root / "config" / "doc.json");
         }},
        {"a file whose folders do not exist yet",
         [](const fs::path& root) {
             return std::pair(root / "new" / "deeper" / "doc.json",
                              root / "new" / "deeper" / "doc.json");
         }},
        {"a link into another folder, whose target is replaced",
         [](const fs::path& root) {
             save(root / "dotfiles" / "doc.json", "before");
             fs::create_directories(root / "config");
             fs::create_symlink(root / "dotfiles" / "doc.json", root / "config" / "doc.json");
             return std::pair(root / "config" / "doc.json", root / "dotfiles" / "doc.json");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = testing::make_temp_folder();
        const auto [followed, written] = c.arrange(root);
        Follows page(followed);
        save(written, "after");
        EXPECT_TRUE(delivered_until(page.files, false, [&] { return page.shown == "after"; }))
            << page.shown.value_or("(nothing shown)");
        fs::remove_all(root);
    }
}

// A test judges a page once what is stored has reached it: from another program's save until
// the page was handed its reading, the files are not caught up, whether the watch has not looked
// yet, reads, or holds a reading not delivered.
TEST(FollowedFiles, AreCaughtUpOnlyOnceTheLatestSaveWasHandedToThePage) {
    const fs::path root = testing::make_temp_folder();
    const fs::path file = root / "doc.json";
    save(file, "before");
    Follows page(file);
    EXPECT_TRUE(page.files.caught_up());
    save(file, "after");
    EXPECT_FALSE(page.files.caught_up());
    // The reading arrives and waits for the page.
    for (int i = 0; i < 1000 && *page.reads == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(page.files.caught_up());
    EXPECT_TRUE(delivered_until(page.files, false, [&] { return page.shown == "after"; }));
    EXPECT_TRUE(page.files.caught_up());
    fs::remove_all(root);
}

// While a change of the person's waits, another program's save is not shown; once none waits,
// the file is read again and what is stored then is shown.
TEST(FollowedFiles, ASaveHeardWhileAChangeWaitsIsShownOnceItHasAnswered) {
    const fs::path root = testing::make_temp_folder();
    const fs::path file = root / "doc.json";
    save(file, "before");
    Follows page(file);
    save(file, "theirs");
    // The reading arrives and is held back for as long as the change waits.
    for (int i = 0; i < 1000 && *page.reads == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(*page.reads, 1);
    page.files.deliver(true);
    page.files.deliver(true);
    EXPECT_FALSE(page.shown.has_value());
    save(file, "theirs and mine");
    EXPECT_TRUE(delivered_until(page.files, false, [&] { return page.shown == "theirs and mine"; }))
        << page.shown.value_or("(nothing shown)");
    fs::remove_all(root);
}

// A file that is there but cannot be read says nothing of what is stored: the page keeps what it
// shows, and follows again once the file reads.
TEST(FollowedFiles, AFileThatCannotBeReadIsNotShownAsDefaults) {
    const fs::path root = testing::make_temp_folder();
    const fs::path file = root / "doc.json";
    const fs::path marker = root / "marker.json";
    save(file, "before");
    Follows page(file, marker);
    // A pipe moved into the file's place, as a careless program might leave one.
    const fs::path pipe = root / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::rename(pipe, file);
    save(marker, "looked");
    // Once the marker's reading is in, the watch has looked at the pipe in the file's place.
    EXPECT_TRUE(delivered_until(page.files, false, [&] { return page.marker == "looked"; }));
    EXPECT_EQ(*page.reads, 0);
    EXPECT_FALSE(page.shown.has_value());
    fs::remove(file);
    save(file, "after");
    EXPECT_TRUE(delivered_until(page.files, false, [&] { return page.shown == "after"; }));
    fs::remove_all(root);
}

}  // namespace
}  // namespace settings::panes
