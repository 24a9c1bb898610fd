/*
 * Finds the cursor shape and tooltip under the pointer by asking the widgets in drawing order, and
 * times the tooltip. moved notes the candidate and when it appeared, tick shows it once
 * kTooltipDelay has passed, and dismiss or left drop both; deadline tells the caller when a tick
 * next matters.
 */
#include "ui/focus/hover.hpp"

namespace mirn::ui::focus {
namespace {

// Visits the widgets under `point` in drawing order, skipping subtrees clipped away.
template <class Visit>
void under(const mirn::toolkit::Widget& widget, mirn::toolkit::Point point, Visit& visit) {
    visit(widget);
    // A widget whose child clip misses the point is still asked, but none of its children are.
    if (auto clip = widget.child_clip_rect(); clip && !mirn::toolkit::contains(*clip, point))
        return;
    widget.children([&](const mirn::toolkit::Widget& child) {
        under(child, point, visit);
        return mirn::toolkit::Walk::Continue;
    });
}

}  // namespace

std::optional<mirn::toolkit::CursorCode> cursor_at(const mirn::toolkit::Widget& root,
                                                   mirn::toolkit::Point point) {
    std::optional<mirn::toolkit::CursorCode> found;
    auto visit = [&](const mirn::toolkit::Widget& w) {
        // Later visits are drawn on top, so the last answer wins; a no-preference answer is
        // skipped so it does not hide a real one beneath it.
        if (auto code = w.cursor_at(point); code && *code != mirn::toolkit::kCursorNoPreference) {
            found = code;
        }
    };
    under(root, point, visit);
    return found;
}

std::optional<mirn::toolkit::TooltipHit> tooltip_at(const mirn::toolkit::Widget& root,
                                                    mirn::toolkit::Point point) {
    std::optional<mirn::toolkit::TooltipHit> found;
    auto visit = [&](const mirn::toolkit::Widget& w) {
        if (auto hit = w.tooltip_at(point)) found = std::move(hit);
    };
    under(root, point, visit);
    return found;
}

bool Hover::moved(const mirn::toolkit::Widget& root, mirn::toolkit::Point point,
                  Clock::time_point now) {
    cursor_ = cursor_at(root, point);
    std::optional<mirn::toolkit::TooltipHit> hit = tooltip_at(root, point);
    if (hit == shown_ && shown_) return false;
    const bool hid = shown_.has_value();
    shown_.reset();
    // The clock restarts only for a new candidate, so moves within one widget's tooltip do not
    // delay it; after a dismiss waiting_ is empty, and the same tooltip waits the full delay
    // again.
    if (hit != waiting_) {
        waiting_ = std::move(hit);
        waiting_since_ = now;
    }
    return hid;
}

bool Hover::left() {
    cursor_.reset();
    waiting_.reset();
    return dismiss();
}

bool Hover::dismiss() {
    waiting_.reset();
    const bool hid = shown_.has_value();
    shown_.reset();
    return hid;
}

bool Hover::tick(Clock::time_point now) {
    // Waiting since t, a tick at t + 599 ms does nothing and one at t + 600 ms shows it.
    if (!waiting_ || now - waiting_since_ < kTooltipDelay) return false;
    shown_ = std::move(waiting_);
    waiting_.reset();
    return true;
}

std::optional<Hover::Clock::time_point> Hover::deadline() const {
    if (!waiting_) return std::nullopt;
    return waiting_since_ + kTooltipDelay;
}

}  // namespace mirn::ui::focus
