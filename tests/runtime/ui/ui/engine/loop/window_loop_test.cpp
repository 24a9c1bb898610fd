#include "ui/loop/window_loop.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>
#include <thread>
#include <utility>

#include "toolkit/local_state.hpp"
#include "toolkit/seen_frames.hpp"
#include "ui/widget/text.hpp"

namespace mirn::ui::loop {
namespace {

// A widget that shows one text; what it does besides, its kind says.
class ShowsText : public mirn::toolkit::Widget {
  public:
    const widget::Text& text() const { return *text_; }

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

  protected:
    explicit ShowsText(std::string text) : text_(std::make_unique<widget::Text>(std::move(text))) {}
    widget::Text& shown() { return *text_; }

  private:
    std::unique_ptr<widget::Text> text_;
};

// Shows the text of a published-value cell, taken at every sync.
class CellLabel final : public ShowsText {
  public:
    explicit CellLabel(mirn::toolkit::LocalState<std::string> cell)
        : ShowsText(cell.get()), cell_(std::move(cell)) {}

    std::string_view type_name() const override { return "test::CellLabel"; }
    std::string_view widget_name() const override { return "CellLabel"; }
    void sync(mirn::toolkit::SyncContext&) override {
        if (cell_.version() != seen_) {
            seen_ = cell_.version();
            shown().set_text(cell_.get());
        }
    }

  private:
    mirn::toolkit::LocalState<std::string> cell_;
    std::uint64_t seen_ = 0;
};

// Notes at each sync what the loop says the turn's input saw; a frame drawn while `press_in_draw`
// is set has a press made during its drawing, before it is presented.
class SeenProbe final : public ShowsText {
  public:
    SeenProbe() : ShowsText("probe") {}

    bool press_in_draw = false;
    std::vector<std::optional<std::uint64_t>> synced;

    std::string_view type_name() const override { return "test::SeenProbe"; }
    std::string_view widget_name() const override { return "SeenProbe"; }
    void sync(mirn::toolkit::SyncContext&) override {
        synced.push_back(mirn::toolkit::seen_frames::at_input());
    }
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& c) override {
        ShowsText::draw(canvas, c);
        if (std::exchange(press_in_draw, false)) press();
    }

    // A button pressed over the window, stamped now.
    static void press() {
        SDL_Event down{};
        down.type = SDL_MOUSEBUTTONDOWN;
        down.button.windowID = SDL_GetWindowID(SDL_GetMouseFocus());
        down.button.button = SDL_BUTTON_LEFT;
        down.button.state = SDL_PRESSED;
        down.button.x = 10;
        down.button.y = 10;
        SDL_PushEvent(&down);
    }
};

class WindowLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }

    // A window of the root's, woken through `target`; null (a failure told) when none opens.
    static std::unique_ptr<WindowLoop> opened(std::unique_ptr<mirn::toolkit::Widget> root,
                                              std::shared_ptr<mirn::toolkit::WakeTarget> target) {
        auto loop = WindowLoop::open({.title = "loop", .width = 320, .height = 120},
                                     std::move(root), theme::Theme::dark(), {}, std::move(target));
        if (!loop) ADD_FAILURE() << loop.error();
        return loop ? std::move(*loop) : nullptr;
    }
    static Clock::time_point limit() { return Clock::now() + std::chrono::seconds(5); }
};

TEST_F(WindowLoopTest, AWorkerPublishesAndWakesAndTheNextFrameShowsTheValue) {
    auto target = std::make_shared<mirn::toolkit::WakeTarget>();
    auto cell =
        mirn::toolkit::LocalState<std::string>::create("idle", mirn::toolkit::WakeHandle(target));
    auto root = std::make_unique<CellLabel>(cell);
    const CellLabel& label = *root;
    std::unique_ptr<WindowLoop> loop = opened(std::move(root), target);
    ASSERT_NE(loop, nullptr);

    // The first frame comes without waiting; then the loop has nothing left to do.
    ASSERT_TRUE(loop->run_turn(limit()));
    EXPECT_EQ(loop->frames(), 1U);
    while (loop->driver().next_turn(Clock::now()) || SDL_HasEvents(0, UINT32_MAX)) {
        loop->run_turn(Clock::now());
    }
    const std::uint64_t frames = loop->frames();

    std::jthread worker([cell] {
        ASSERT_TRUE(cell.publish("published").has_value());
        cell.wake_handle().wake();
    });
    // No limit: only the worker's wake ends this turn's sleep.
    ASSERT_TRUE(loop->run_turn());
    EXPECT_EQ(label.text().text(), "published");
    EXPECT_EQ(loop->frames(), frames + 1);
    worker.join();

    // Closing the window ends the authorisation to publish.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(loop->run_turn(limit()));
    EXPECT_FALSE(cell.publish("late").has_value());
    EXPECT_EQ(cell.get(), "published");
}

// A press made while a frame was drawn, before it was presented, did not see that frame; one
// made after it was presented did. Known to the turn that takes the press only.
TEST_F(WindowLoopTest, ATurnKnowsWhichFramesThePersonSawBeforeTheInput) {
    auto target = std::make_shared<mirn::toolkit::WakeTarget>();
    auto root = std::make_unique<SeenProbe>();
    SeenProbe& probe = *root;
    probe.press_in_draw = true;
    std::unique_ptr<WindowLoop> loop = opened(std::move(root), target);
    ASSERT_NE(loop, nullptr);

    ASSERT_TRUE(loop->run_turn(limit()));
    ASSERT_EQ(loop->frames(), 1U);
    const std::uint64_t first = mirn::toolkit::seen_frames::last_drawn();
    EXPECT_EQ(mirn::toolkit::seen_frames::at_input(), std::nullopt);
    probe.synced.clear();
    ASSERT_TRUE(loop->run_turn(limit()));
    ASSERT_FALSE(probe.synced.empty());
    ASSERT_TRUE(probe.synced.back().has_value());
    EXPECT_LT(*probe.synced.back(), first);
    EXPECT_EQ(mirn::toolkit::seen_frames::at_input(), std::nullopt);

    // SDL's clock moves on past the frame's presenting before the next press is made.
    const std::uint32_t presented = SDL_GetTicks();
    while (SDL_GetTicks() == presented) SDL_Delay(1);
    const std::uint64_t on_screen = mirn::toolkit::seen_frames::last_drawn();
    SeenProbe::press();
    probe.synced.clear();
    ASSERT_TRUE(loop->run_turn(limit()));
    ASSERT_FALSE(probe.synced.empty());
    EXPECT_EQ(probe.synced.back(), std::optional<std::uint64_t>(on_screen));

    // A turn no input started knows nothing of what was seen.
    probe.synced.clear();
    target->wake();
    ASSERT_TRUE(loop->run_turn(limit()));
    ASSERT_FALSE(probe.synced.empty());
    EXPECT_EQ(probe.synced.back(), std::nullopt);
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
