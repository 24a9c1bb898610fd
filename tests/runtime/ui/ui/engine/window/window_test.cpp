#include "ui/window/window.hpp"

#include <SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "shared/xorg_dummy.hpp"
#include "ui/window/event_waiter.hpp"

namespace mirn::ui::window {
namespace {

class HeadlessVideo : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

TEST(ScaleFactor, FromLogicalAndDrawableWidths) {
    struct Case {
        int logical;
        int drawable;
        double scale;
    };
    for (const Case& c : {Case{1280, 1280, 1.0}, Case{1280, 2560, 2.0}, Case{800, 1200, 1.5},
                          Case{0, 1280, 1.0}, Case{1280, 0, 1.0}}) {
        EXPECT_DOUBLE_EQ(scale_factor(c.logical, c.drawable), c.scale)
            << c.logical << " " << c.drawable;
    }
}

TEST_F(HeadlessVideo, OpensAtTheRequestedSizeAndPresentsDamage) {
    auto window = Window::open({.title = "test", .width = 640, .height = 400});
    ASSERT_TRUE(window.has_value()) << window.error();
    EXPECT_EQ((*window)->logical_bounds(), (draw::Rect{0, 0, 640, 400}));
    EXPECT_DOUBLE_EQ((*window)->scale(), 1.0);
    draw::ImageSurface& frame = (*window)->frame();
    EXPECT_EQ(frame.pixel_width(), 640);
    EXPECT_EQ(frame.pixel_height(), 400);
    frame.clear(draw::Color::rgb(0x102030));
    const draw::Rect damage[] = {{10, 10, 50, 50}, {-5, -5, 9999, 9999}};
    (*window)->present(damage);
    (*window)->present({});
    EXPECT_EQ(frame.pixel(5, 5), 0xFF102030U);
}

// The pages of the frame's pixels that are not in memory: each would cost a fault at its first
// write.
std::size_t pages_not_in_memory(draw::ImageSurface& frame) {
    cairo_surface_t* target = cairo_get_target(frame.context());
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(cairo_image_surface_get_data(target));
    const std::size_t size = static_cast<std::size_t>(cairo_image_surface_get_stride(target)) *
                             static_cast<std::size_t>(frame.pixel_height());
    // Whole pages only: the first and last may share theirs with other memory.
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + size) / page * page;
    std::vector<unsigned char> resident((last - first) / page);
    if (::mincore(reinterpret_cast<void*>(first), last - first, resident.data()) != 0) {
        ADD_FAILURE() << "mincore failed";
        return resident.size();
    }
    std::size_t missing = 0;
    for (unsigned char in : resident) missing += (in & 1) == 0 ? 1 : 0;
    return missing;
}

// A window on an X server of the test's own, whose surface is shared memory SDL leaves
// untouched (the offscreen driver clears its own).
class XVideo : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x_.started()) << x_.error();
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("DISPLAY", x_.display().c_str(), 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }

    mirn::testing::XorgDummy x_;
};

// A new frame buffer is in memory before anything is drawn into it, as opened and after a
// resize gave the window a new surface: its pages came in while the frame was laid out, where
// the first fill took about a thousand page faults on the UI thread.
TEST_F(XVideo, AFreshFrameBufferIsInMemoryBeforeTheFirstDraw) {
    auto window = Window::open({.title = "test", .width = 1024, .height = 768});
    ASSERT_TRUE(window.has_value()) << window.error();
    const std::uint64_t opened = (*window)->frame_generation();
    EXPECT_EQ(pages_not_in_memory((*window)->frame()), 0U) << "as opened";

    SDL_SetWindowSize(SDL_GetWindowFromID((*window)->id()), 1200, 900);
    for (int tries = 0; tries < 200 && (*window)->frame_generation() == opened; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        SDL_PumpEvents();
    }
    ASSERT_NE((*window)->frame_generation(), opened) << "the resize made no new surface";
    draw::ImageSurface& resized = (*window)->frame();
    EXPECT_EQ(resized.pixel_width(), 1200);
    EXPECT_EQ(pages_not_in_memory(resized), 0U) << "after a resize";
}

// Frames are drawn on the CPU: showing them must not bring in a GL driver (Mesa's *_dri.so, LLVM,
// libGL*), whose start-up and memory would cost more than the whole program.
TEST_F(HeadlessVideo, PresentingLoadsNoGlDriver) {
    auto window = Window::open({.title = "test", .width = 320, .height = 240});
    ASSERT_TRUE(window.has_value()) << window.error();
    (*window)->frame().clear(draw::Color::rgb(0x102030));
    (*window)->present({});
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::string name = line.substr(line.rfind('/') + 1);
        EXPECT_EQ(name.find("_dri.so"), std::string::npos) << line;
        EXPECT_NE(name.rfind("libLLVM", 0), 0U) << line;
        EXPECT_NE(name.rfind("libGL", 0), 0U) << line;
    }
}

TEST_F(HeadlessVideo, WaiterReturnsWakesFromOtherThreadsAndHonoursDeadlines) {
    EventWaiter waiter;
    EXPECT_FALSE(waiter.blocks_in_sdl());
    // Drain what opening the video subsystem queued.
    while (waiter.wait(EventWaiter::Clock::now())) {
    }
    const auto start = EventWaiter::Clock::now();
    EXPECT_FALSE(waiter.wait(start + std::chrono::milliseconds(20)).has_value());
    EXPECT_GE(EventWaiter::Clock::now() - start, std::chrono::milliseconds(20));

    std::jthread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        waiter.wake();
    });
    const auto event = waiter.wait(std::nullopt);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->type, waiter.wake_event_type());
}

TEST_F(HeadlessVideo, ATerminationSignalBecomesTheQuitEvent) {
    EventWaiter waiter;
    while (waiter.wait(EventWaiter::Clock::now())) {
    }
    ASSERT_EQ(std::raise(SIGTERM), 0);
    const auto event = waiter.wait(std::nullopt);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->type, static_cast<std::uint32_t>(SDL_QUIT));
}

}  // namespace
}  // namespace mirn::ui::window
