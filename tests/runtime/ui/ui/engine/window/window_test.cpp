#include "ui/window/window.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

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
