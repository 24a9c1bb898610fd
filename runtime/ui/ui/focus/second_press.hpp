#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/event.hpp"
#include "toolkit/widget.hpp"

namespace mirn::ui::focus {

// A second press reaches the control the first one pressed, or nothing. A person who clicks twice
// at one place, or presses Return twice, means the control they aimed at; what the first press
// did may have moved another control there meanwhile (a list that re-sorted, a row that went, the
// keyboard handed on to the next control). Within the double-click interval after a press (or
// after the keyboard passed on without the person, which they cannot have seen yet), a click at
// the same point or a Return or Space that would reach another control is dropped, with the
// release and the typed space that belong to it. Anything else the person does (a click
// elsewhere, Tab, typing, the wheel) is their own aim and ends the watch. UI thread only.
class SecondPress {
  public:
    using Clock = std::chrono::steady_clock;

    // SDL's double-click time, and the usual one of desktops.
    static constexpr auto kInterval = std::chrono::milliseconds(500);
    // How far the pointer may stray between the two clicks of a double click, in window units.
    static constexpr double kSamePoint = 6.0;

    // Before `event` is delivered: true when it must be dropped. Otherwise a press notes what it
    // reaches: `captured`, the widget holding the pointer, else the control under the point, for
    // a click; `focused` for a key.
    bool drops(const mirn::toolkit::Event& event, const mirn::toolkit::Widget& root,
               const mirn::toolkit::Widget* focused, const mirn::toolkit::Widget* captured,
               Clock::time_point now);
    // A press made without the pointer or keys (assistive technology's click).
    void pressed(const mirn::toolkit::Widget& control, Clock::time_point now);
    // After a turn that may have moved the keyboard without the person: a holder other than the
    // last one seen opens the interval again from `now`.
    void keyboard_at(const mirn::toolkit::Widget* holder, Clock::time_point now);
    // The person moved the keyboard themselves (a screen reader's focus).
    void forget() { press_.reset(); }

  private:
    // What a press reached, told apart across rebuilds by its accessible id, else by itself.
    struct Reached {
        std::optional<std::string> id;
        const mirn::toolkit::Widget* widget = nullptr;
        friend bool operator==(const Reached&, const Reached&) = default;
    };
    struct Press {
        std::optional<Reached> control;             // none: the press reached no control
        std::optional<mirn::toolkit::Point> point;  // a click's; none for a key or a click action
        Clock::time_point at;                       // the press, or the last hand-over since
        std::optional<Reached> holder;              // who held the keyboard when last seen
    };

    static std::optional<Reached> reached(const mirn::toolkit::Widget* widget);
    // Whether `now` lies within the double-click interval of the noted press.
    bool within_interval(Clock::time_point now) const;
    // Whether a press reaching `control` now would reach another control than the noted press.
    bool strays(const std::optional<Reached>& control, Clock::time_point now) const;
    void note(std::optional<Reached> control, std::optional<mirn::toolkit::Point> point,
              std::optional<Reached> holder, Clock::time_point now);
    bool drops_click(const mirn::toolkit::PointerPressed& press,
                     const mirn::toolkit::Widget& root, const mirn::toolkit::Widget* focused,
                     const mirn::toolkit::Widget* captured, Clock::time_point now);
    bool drops_key(const mirn::toolkit::KeyPressed& key, const mirn::toolkit::Widget* focused,
                   Clock::time_point now);

    std::optional<Press> press_;
    // What belongs to a dropped press and comes after it.
    bool swallow_release_ = false;
    std::optional<mirn::toolkit::Key> swallow_key_up_;
    bool swallow_space_ = false;
};

}  // namespace mirn::ui::focus
