#pragma once

#include <chrono>
#include <optional>

#include "toolkit/widget.hpp"

namespace mirn::ui::focus {

// The topmost widget's answer under the point, in drawing order; widgets clipped away by a
// scroll view are not asked.
std::optional<mirn::toolkit::CursorCode> cursor_at(const mirn::toolkit::Widget& root,
                                                   mirn::toolkit::Point point);
std::optional<mirn::toolkit::TooltipHit> tooltip_at(const mirn::toolkit::Widget& root,
                                                    mirn::toolkit::Point point);

// What the pointer rests on: the cursor shape the window shows, and the tooltip that appears
// once the pointer has rested on a widget with one for kTooltipDelay. Pressing, typing or
// leaving hides it. UI thread only.
class Hover {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kTooltipDelay = std::chrono::milliseconds(600);

    // The pointer moved to `point`; true when a shown tooltip went away.
    bool moved(const mirn::toolkit::Widget& root, mirn::toolkit::Point point,
               Clock::time_point now);
    // The pointer left the window; true when a shown tooltip went away.
    bool left();
    // A press or a key: the tooltip goes until the pointer moves on. True when one went away.
    bool dismiss();
    // Shows a tooltip whose delay has passed; true when one appeared.
    bool tick(Clock::time_point now);

    std::optional<mirn::toolkit::CursorCode> cursor() const { return cursor_; }
    const std::optional<mirn::toolkit::TooltipHit>& tooltip() const { return shown_; }
    // When a waiting tooltip is due.
    std::optional<Clock::time_point> deadline() const;

  private:
    std::optional<mirn::toolkit::CursorCode> cursor_;
    std::optional<mirn::toolkit::TooltipHit> waiting_;
    Clock::time_point waiting_since_{};
    std::optional<mirn::toolkit::TooltipHit> shown_;
};

}  // namespace mirn::ui::focus
