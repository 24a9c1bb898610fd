#pragma once

#include <chrono>
#include <optional>

#include "toolkit/widget.hpp"
#include "ui/focus/focus.hpp"
#include "ui/focus/hover.hpp"
#include "ui/focus/pointer_capture.hpp"
#include "ui/focus/second_press.hpp"

namespace mirn::ui::focus {

// Whether the window should take text from the keyboard and input method, and where the
// input method's candidate window belongs.
struct TextInputRequest {
    mirn::toolkit::TextEntryDescriptor descriptor = 0;  // zero: no text entry
    std::optional<mirn::toolkit::Rect> caret;
    friend bool operator==(const TextInputRequest&, const TextInputRequest&) = default;
};

// How input reaches the tree in one window: focus with Tab traversal and keyboard activation,
// pointer capture, hover with cursor and tooltips. The loop hands it every event; widgets reach
// it through the loop's event context (request_focus). UI thread only.
//
// Routing: pointer events go to the capturing widget while one holds the pointer, else to the
// root; keys and text go to the focused widget first, then to the root. A key nobody took is
// the window's: Tab and Shift+Tab move the focus, Space and Enter activate the focused widget.
// A second press that would reach another control than the first one pressed reaches nothing
// (SecondPress).
class Interaction {
  public:
    using Clock = std::chrono::steady_clock;

    mirn::toolkit::EventFlow dispatch(mirn::toolkit::Widget& root,
                                      const mirn::toolkit::Event& event,
                                      mirn::toolkit::EventContext& context, Clock::time_point now);

    Focus& focus() { return focus_; }
    const Focus& focus() const { return focus_; }
    const PointerCapture& capture() const { return capture_; }
    const Hover& hover() const { return hover_; }
    SecondPress& second_press() { return second_press_; }

    // After a layout that changed the structure: forgets widgets that are gone; a focused widget
    // that was rebuilt hands the focus to its successor (true then).
    bool forget_missing(mirn::toolkit::Widget& root);
    // Shows a tooltip that became due; true when the frame must be redrawn.
    bool tick(Clock::time_point now) { return hover_.tick(now); }
    std::optional<Clock::time_point> next_deadline() const { return hover_.deadline(); }
    std::optional<mirn::toolkit::CursorCode> cursor() const;
    const std::optional<mirn::toolkit::TooltipHit>& tooltip() const { return hover_.tooltip(); }
    TextInputRequest text_input() const;

  private:
    mirn::toolkit::EventFlow route_pointer(mirn::toolkit::Widget& root,
                                           const mirn::toolkit::Event& event,
                                           mirn::toolkit::EventContext& context,
                                           Clock::time_point now);
    mirn::toolkit::EventFlow route_keys(mirn::toolkit::Widget& root,
                                        const mirn::toolkit::Event& event,
                                        mirn::toolkit::EventContext& context);

    Focus focus_;
    PointerCapture capture_;
    Hover hover_;
    SecondPress second_press_;
};

}  // namespace mirn::ui::focus
