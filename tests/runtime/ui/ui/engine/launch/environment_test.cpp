// Pango reads the font configuration on a thread of its own, and that thread reads the
// environment, while setenv may free the table a concurrent getenv walks. So the launcher changes
// the environment before any thread starts, and once a renderer exists the loading thread is done
// (tests point HOME and PATH elsewhere then). This program replaces getenv and setenv for the
// whole process to see which thread reads and when the environment changes, so it runs alone.

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ui/launch/descriptor.hpp"
#include "ui/text/text_renderer.hpp"
#include "ui/widget/text.hpp"

namespace {

constexpr int kChangedWithThreads = 3;

std::atomic<bool> renderer_made{false};
std::atomic<int> reads_off_main{0};
std::atomic<int> reads_off_main_after{0};

bool single_threaded() {
    std::error_code error;
    auto tasks = std::filesystem::directory_iterator("/proc/self/task", error);
    return !error && std::distance(begin(tasks), end(tasks)) == 1;
}

}  // namespace

// Every getenv of the process comes here, the font libraries' included.
extern "C" char* getenv(const char* name) noexcept {
    if (::gettid() != ::getpid()) {
        reads_off_main.fetch_add(1);
        if (renderer_made.load()) reads_off_main_after.fetch_add(1);
    }
    const std::size_t length = std::strlen(name);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
            return *entry + length + 1;
        }
    }
    return nullptr;
}

// A change while another thread runs ends the process with its own code.
extern "C" int setenv(const char* name, const char* value, int overwrite) noexcept {
    if (!single_threaded()) std::_Exit(kChangedWithThreads);
    using Setenv = int (*)(const char*, const char*, int);
    static const auto real = reinterpret_cast<Setenv>(::dlsym(RTLD_NEXT, "setenv"));
    return real(name, value, overwrite);
}

namespace mirn::ui {
namespace {

TEST(FontSystemStart, NoLoadingThreadReadsTheEnvironmentOnceARendererExists) {
    const text::TextRenderer renderer;
    renderer_made = true;
    // Measuring needs the fonts: a loading thread still at work has finished after this.
    EXPECT_GT(renderer.measure("Network", {}).width, 0.0);
    EXPECT_GT(reads_off_main.load(), 0) << "the configuration is read on a thread of its own";
    EXPECT_EQ(reads_off_main_after.load(), 0);
}

// Content whose window is asked to close as soon as it opens.
std::unique_ptr<mirn::toolkit::Widget> make_quitter() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return std::make_unique<widget::Text>("bye");
}
launch::WindowSize window_size() { return {1280, 800}; }
int descriptor_version() { return launch::kDescriptorVersion; }

TEST(LaunchEnvironmentDeathTest, AHeadlessLaunchChangesTheEnvironmentBeforeAnyThreadStarts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::unsetenv("SDL_VIDEO_EGL_DRIVER");
            ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
            launch::LaunchDescriptor d;
            d.app_id = "io.mirn.settings";
            d.create = make_quitter;
            d.window_size = window_size;
            d.descriptor_version = descriptor_version;
            launch::run_or_exit(std::move(d));
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mirn::ui
