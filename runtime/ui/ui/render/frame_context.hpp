#pragma once

#include <chrono>

#include "toolkit/drawing.hpp"
#include "ui/text/text_renderer.hpp"
#include "ui/theme/theme.hpp"

namespace mirn::ui::render {

// What the engine hands every `draw` of one frame: the theme, the scale, the text renderer and
// the frame's time (for animations). It joins draw, text and theme, so it sits above all three.
// UI thread only.
class FrameContext final : public mirn::toolkit::DrawContext {
  public:
    using Clock = std::chrono::steady_clock;

    FrameContext(const theme::Theme& theme, double scale, const text::TextRenderer& text,
                 Clock::time_point now)
        : theme_(theme), scale_(scale), text_(text), now_(now) {}

    // The engine's context behind `context`, or null for a context of another kind.
    static const FrameContext* find(const mirn::toolkit::DrawContext& context) {
        return dynamic_cast<const FrameContext*>(&context);
    }

    const mirn::toolkit::Theme& theme() const override { return theme_; }
    double scale() const override { return scale_; }

    const theme::Theme& mirn_theme() const { return theme_; }
    const text::TextRenderer& text() const { return text_; }
    Clock::time_point now() const { return now_; }

  private:
    const theme::Theme& theme_;
    double scale_;
    const text::TextRenderer& text_;
    Clock::time_point now_;
};

}  // namespace mirn::ui::render
