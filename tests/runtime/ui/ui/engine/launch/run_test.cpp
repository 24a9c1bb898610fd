/*
 * Tests the launcher. validate must name the one broken field of a descriptor, and the default
 * flag word must decode to a resizable, decorated, high-density window. run_or_exit must run a
 * headless window to exit code 0, or exit with code 1 and a reason when the descriptor is bad. The
 * run tests are death tests, so the environment changes and SDL events they make stay in a child
 * process.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ui/launch/descriptor.hpp"
#include "ui/widget/text.hpp"

namespace mirn::ui::launch {
namespace {

std::unique_ptr<mirn::toolkit::Widget> make_text() {
    return std::make_unique<widget::Text>("hello");
}
WindowSize default_size() { return {1280, 800}; }
// Only 10 wide, so validate rejects it as out of range.
WindowSize tiny_size() { return {10, 800}; }
int version_one() { return 1; }
int version_two() { return 2; }

// A descriptor that validate accepts. Each case starts from a fresh copy and breaks exactly one
// field.
LaunchDescriptor good() {
    LaunchDescriptor d;
    d.app_id = "io.mirn.settings";
    d.create = make_text;
    d.window_size = default_size;
    d.descriptor_version = version_one;
    d.persistence = persist::open;
    return d;
}

TEST(LaunchDescriptor, ValidationNamesWhatIsWrong) {
    struct Case {
        const char* name;
        void (*spoil)(LaunchDescriptor&);
        const char* error;  // empty: valid
    };
    const Case cases[] = {
        {"complete", [](LaunchDescriptor&) {}, ""},
        {"no identifier", [](LaunchDescriptor& d) { d.app_id = ""; }, "identifier is empty"},
        {"no create", [](LaunchDescriptor& d) { d.create = nullptr; }, "no create callback"},
        {"no size", [](LaunchDescriptor& d) { d.window_size = nullptr; }, "no window-size"},
        {"other version", [](LaunchDescriptor& d) { d.descriptor_version = version_two; },
         "another version"},
        {"tiny window", [](LaunchDescriptor& d) { d.window_size = tiny_size; }, "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchDescriptor d = good();
        c.spoil(d);
        const auto result = validate(d);
        if (*c.error == '\0') {
            EXPECT_TRUE(result.has_value());
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_NE(result.error().find(c.error), std::string::npos) << result.error();
        }
    }
}

TEST(LaunchFlags, TheDefaultWordAsksForAResizableDecoratedHighDensityWindow) {
    const LaunchFlags flags{0x01010001};
    EXPECT_TRUE(flags.resizable());
    EXPECT_FALSE(flags.fullscreen());
    EXPECT_TRUE(flags.high_dpi());
    EXPECT_TRUE(flags.decorated());
}

// Content whose window is asked to close as soon as it opens.
std::unique_ptr<mirn::toolkit::Widget> make_quitter() {
    // The quit is queued from inside create, so the window loop finds it already waiting and the
    // run ends without outside input.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return std::make_unique<widget::Text>("bye");
}

TEST(RunOrExitDeathTest, RunsHeadlessUntilTheWindowClosesThenExitsZero) {
    // The threadsafe style re-runs the test binary to make the child, so the setenv calls inside
    // the block never touch this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto state = std::filesystem::temp_directory_path() / "mirn-launch-test-state";
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("XDG_STATE_HOME", state.c_str(), 1);
            LaunchDescriptor d = good();
            d.create = make_quitter;
            run_or_exit(std::move(d));
        },
        ::testing::ExitedWithCode(0), "");
    // Removed here because the child may have written state under this directory.
    std::filesystem::remove_all(state);
}

TEST(RunOrExitDeathTest, ABadDescriptorExitsOneWithTheReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected message begins with the app id, followed by the reason.
    EXPECT_EXIT(
        {
            LaunchDescriptor d = good();
            d.descriptor_version = version_two;
            run_or_exit(std::move(d));
        },
        ::testing::ExitedWithCode(1),
        "io.mirn.settings: the launch descriptor is of another version");
}

}  // namespace
}  // namespace mirn::ui::launch
