#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "toolkit/widget.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/focus/interaction.hpp"
#include "ui/loop/driver.hpp"

// Drives a page headless as the window loop does: layout and drawing through the engine's
// driver, events through the interaction unit, with this object as the loop's event context.
namespace mirn::ui::testing {

class Harness final : public mirn::toolkit::EventContext {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Harness(std::unique_ptr<mirn::toolkit::Widget> root,
                     mirn::toolkit::Size viewport = {640, 480});

    loop::Driver& driver() { return driver_; }
    mirn::toolkit::Widget& root() { return driver_.root(); }
    focus::Interaction& interaction() { return interaction_; }
    Clock::time_point now() const { return now_; }
    void advance(Clock::duration by) { now_ += by; }

    // One turn without events: sync, then layout.
    void turn();
    mirn::toolkit::EventFlow send(const mirn::toolkit::Event& event);
    mirn::toolkit::EventFlow move(mirn::toolkit::Point at);
    mirn::toolkit::EventFlow press(mirn::toolkit::Point at, std::uint8_t clicks = 1);
    mirn::toolkit::EventFlow release(mirn::toolkit::Point at);
    // Press and release at the middle of the widget's box.
    void click(const mirn::toolkit::Widget& widget);
    mirn::toolkit::EventFlow key(mirn::toolkit::Key key, mirn::toolkit::Modifiers modifiers = {},
                                 char32_t character = 0);
    // A printable key as the window delivers it: the key press, then its text.
    void type(std::string_view text);
    mirn::toolkit::EventFlow compose(std::string text, std::int32_t cursor);

    // Renders the page, its overlays and the tooltip, and writes a PNG under the build folder's
    // test-artifacts; answers the file.
    std::filesystem::path render(const std::string& name);

    static mirn::toolkit::Point centre(const mirn::toolkit::Widget& widget);

    // The event context.
    void request_redraw() override { ++redraws_; }
    void request_layout() override { layout_requested_ = true; }
    void request_focus(mirn::toolkit::Widget& widget) override {
        interaction_.focus().focus(widget);
    }
    void set_pointer_capture(bool captured) override { capture_requested_ = captured; }
    double scale() const override { return 1.0; }

    int redraws() const { return redraws_; }
    bool capture_requested() const { return capture_requested_; }

  private:
    loop::Driver driver_;
    focus::Interaction interaction_;
    mirn::toolkit::Size viewport_;
    Clock::time_point now_ = Clock::now();
    int redraws_ = 0;
    bool layout_requested_ = false;
    bool capture_requested_ = false;
};

}  // namespace mirn::ui::testing
