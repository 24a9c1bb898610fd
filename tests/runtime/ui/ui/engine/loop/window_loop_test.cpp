#include "ui/loop/window_loop.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "toolkit/local_state.hpp"
#include "ui/widget/text.hpp"

namespace mirn::ui::loop {
namespace {

// Shows the text of a published-value cell, taken at every sync.
class CellLabel final : public mirn::toolkit::Widget {
  public:
    explicit CellLabel(mirn::toolkit::LocalState<std::string> cell)
        : cell_(std::move(cell)), text_(std::make_unique<widget::Text>(cell_.get())) {}

    const widget::Text& text() const { return *text_; }

    std::string_view type_name() const override { return "test::CellLabel"; }
    std::string_view widget_name() const override { return "CellLabel"; }
    void sync(mirn::toolkit::SyncContext&) override {
        if (cell_.version() != seen_) {
            seen_ = cell_.version();
            text_->set_text(cell_.get());
        }
    }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& c) override {
        return text_->build_layout(c);
    }
    void apply_layout(const mirn::toolkit::ComputedLayout& l, mirn::toolkit::Point o) override {
        text_->apply_layout(l, o);
    }
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& c) override {
        text_->draw(canvas, c);
    }
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event&,
                                          mirn::toolkit::EventContext&) override {
        return mirn::toolkit::EventFlow::Ignored;
    }
    void children(mirn::toolkit::ChildVisitor visit) const override { visit(*text_); }
    void children_mut(mirn::toolkit::ChildVisitorMut visit) override { visit(*text_); }
    mirn::toolkit::Rect get_rect() const override { return text_->get_rect(); }

  private:
    mirn::toolkit::LocalState<std::string> cell_;
    std::uint64_t seen_ = 0;
    std::unique_ptr<widget::Text> text_;
};

class WindowLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

TEST_F(WindowLoopTest, AWorkerPublishesAndWakesAndTheNextFrameShowsTheValue) {
    auto target = std::make_shared<mirn::toolkit::WakeTarget>();
    auto cell =
        mirn::toolkit::LocalState<std::string>::create("idle", mirn::toolkit::WakeHandle(target));
    auto root = std::make_unique<CellLabel>(cell);
    const CellLabel& label = *root;
    auto loop = WindowLoop::open({.title = "loop", .width = 320, .height = 120}, std::move(root),
                                 theme::Theme::dark(), {}, target);
    ASSERT_TRUE(loop.has_value()) << loop.error();

    // The first frame comes without waiting; then the loop has nothing left to do.
    const auto limit = [] { return Clock::now() + std::chrono::seconds(5); };
    ASSERT_TRUE((*loop)->run_turn(limit()));
    EXPECT_EQ((*loop)->frames(), 1U);
    while ((*loop)->driver().next_turn(Clock::now()) || SDL_HasEvents(0, UINT32_MAX)) {
        (*loop)->run_turn(Clock::now());
    }
    const std::uint64_t frames = (*loop)->frames();

    std::jthread worker([cell] {
        ASSERT_TRUE(cell.publish("published").has_value());
        cell.wake_handle().wake();
    });
    // No limit: only the worker's wake ends this turn's sleep.
    ASSERT_TRUE((*loop)->run_turn());
    EXPECT_EQ(label.text().text(), "published");
    EXPECT_EQ((*loop)->frames(), frames + 1);
    worker.join();

    // Closing the window ends the authorisation to publish.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE((*loop)->run_turn(limit()));
    EXPECT_FALSE(cell.publish("late").has_value());
    EXPECT_EQ(cell.get(), "published");
}

TEST_F(WindowLoopTest, AnIdleWindowSleepsUntilItsLimit) {
    auto target = std::make_shared<mirn::toolkit::WakeTarget>();
    auto loop =
        WindowLoop::open({.title = "idle", .width = 200, .height = 100},
                         std::make_unique<widget::Text>("idle"), theme::Theme::dark(), {}, target);
    ASSERT_TRUE(loop.has_value()) << loop.error();
    (*loop)->run_turn();
    while (SDL_HasEvents(0, UINT32_MAX)) (*loop)->run_turn(Clock::now());
    EXPECT_FALSE((*loop)->driver().next_turn(Clock::now()).has_value());
    const std::uint64_t frames = (*loop)->frames();
    const auto start = Clock::now();
    ASSERT_TRUE((*loop)->run_turn(start + std::chrono::milliseconds(60)));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(60));
    EXPECT_EQ((*loop)->frames(), frames);
}

}  // namespace
}  // namespace mirn::ui::loop
