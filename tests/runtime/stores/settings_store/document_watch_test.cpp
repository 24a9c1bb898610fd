// The watch on the settings document: it sees the document come, change and go even when its
// folders come later, and sleeps while nothing happens.
#include "settings_store/document_watch.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mirn::settings_store {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A home of the test's own whose configuration folder is not there yet.
class DocumentWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() /
                ("mirn-document-watch-" + std::to_string(std::random_device{}()));
        fs::create_directories(home_);
        use(home_ / "config");
    }
    void TearDown() override { fs::remove_all(home_); }

    // The configuration folder the next watch_document finds.
    void use(const fs::path& config) {
        config_ = config;
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    fs::path document() const { return config_ / "mirn" / "settings.json"; }

    // Whether the generation moved past `seen` within a generous bound; it moves again when
    // the same change is reported more than once, so callers compare with what they saw.
    static bool changes_after(std::uint64_t seen) {
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < limit) {
            if (document_generation() != seen) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    fs::path home_;
    fs::path config_;
};

// How often the watch's thread went to sleep, which each of its wake-ups ends in.
std::optional<long> watch_sleeps() {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name != "mirn-doc-watch") continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            constexpr std::string_view kKey = "voluntary_ctxt_switches:";
            if (line.starts_with(kKey)) return std::stol(line.substr(kKey.size()));
        }
    }
    return std::nullopt;
}

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

// Each step changes the document behind the page's back, the first ones below folders that did
// not exist when the watch began, the last ones where a symbolic link in its place points.
TEST_F(DocumentWatchTest, SeesTheDocumentComeChangeAndGoThroughFoldersMadeLater) {
    int woken = 0;
    std::mutex lock;
    const auto watch = watch_document([&] {
        std::lock_guard guard(lock);
        ++woken;
    });
    std::this_thread::sleep_for(50ms);
    const struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"saved for the first time, folders and all",
         [&] {
             fs::create_directories(document().parent_path());
             write(document().string() + ".tmp", "{}");
             fs::rename(document().string() + ".tmp", document());
         }},
        {"written in place", [&] { write(document(), "{\"a\": 1}"); }},
        {"removed", [&] { fs::remove(document()); }},
        {"written after its folder went and came back",
         [&] {
             fs::remove_all(config_ / "mirn");
             std::this_thread::sleep_for(50ms);
             fs::create_directories(config_ / "mirn");
             write(document(), "{}");
         }},
        {"linked into a dotfiles folder",
         [&] {
             fs::create_directories(home_ / "dotfiles");
             write(home_ / "dotfiles" / "settings.json", "{\"linked\": true}");
             fs::remove(document());
             fs::create_symlink(home_ / "dotfiles" / "settings.json", document());
         }},
        {"saved in the dotfiles folder, where the link points",
         [&] {
             write(home_ / "dotfiles" / "settings.json.tmp", "{\"b\": 2}");
             fs::rename(home_ / "dotfiles" / "settings.json.tmp",
                        home_ / "dotfiles" / "settings.json");
         }},
        {"written in place in the dotfiles folder",
         [&] { write(home_ / "dotfiles" / "settings.json", "{\"c\": 3}"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint64_t seen = document_generation();
        step.change();
        EXPECT_TRUE(changes_after(seen));
    }
    // The generation moves before the wakers are called.
    const auto limit = std::chrono::steady_clock::now() + 10s;
    const auto woken_by_each = [&] {
        std::lock_guard guard(lock);
        return woken >= static_cast<int>(std::size(steps));
    };
    while (!woken_by_each() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(woken_by_each());
}

// Nothing happens for three seconds: the watch's thread does not wake, with the configuration
// folder not there yet (a new user's) and with the document's folder in place. It looked again
// every second.
TEST_F(DocumentWatchTest, SleepsWhileNothingHappens) {
    const fs::path other = home_ / "other-config";
    fs::create_directories(other / "mirn");
    write(other / "mirn" / "settings.json", "{}");
    std::vector<DocumentWatch> watches;
    for (const auto& [what, config] : {std::pair{"no configuration folder", home_ / "config"},
                                       std::pair{"the document in place", other}}) {
        SCOPED_TRACE(what);
        use(config);
        watches.push_back(watch_document([] {}));
        std::this_thread::sleep_for(200ms);
        const std::optional<long> before = watch_sleeps();
        ASSERT_TRUE(before) << "no thread watches the document";
        std::this_thread::sleep_for(3s);
        EXPECT_EQ(watch_sleeps(), before);
    }
}

}  // namespace
}  // namespace mirn::settings_store
