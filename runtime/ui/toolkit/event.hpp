#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "toolkit/geometry.hpp"

namespace mirn::toolkit {

class Widget;

struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool super = false;
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

enum class PointerButton : std::uint8_t { Primary, Middle, Secondary };

// Keys that widgets act on by name. Anything else arrives as Other with its platform key code,
// and a printable key also carries the character it types.
enum class Key : std::uint8_t {
    Other,
    Enter,
    Escape,
    Tab,
    Backspace,
    Delete,
    Space,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
};

struct PointerMoved {
    Point position;
    Modifiers modifiers{};
};

struct PointerPressed {
    Point position;
    PointerButton button = PointerButton::Primary;
    std::uint8_t clicks = 1;
    Modifiers modifiers{};
};

struct PointerReleased {
    Point position;
    PointerButton button = PointerButton::Primary;
    Modifiers modifiers{};
};

// The pointer left the window.
struct PointerLeft {};

struct WheelScrolled {
    Point position;
    double dx = 0.0;
    double dy = 0.0;
    Modifiers modifiers{};
};

struct KeyPressed {
    Key key = Key::Other;
    char32_t character = 0;     // 0 when the key types nothing
    std::int32_t key_code = 0;  // the platform's code of the key
    Modifiers modifiers{};
    bool repeat = false;
};

struct KeyReleased {
    Key key = Key::Other;
    char32_t character = 0;
    std::int32_t key_code = 0;
    Modifiers modifiers{};
};

// Committed text from the keyboard or an input method, UTF-8.
struct TextEntered {
    std::string text;
};

// An input method's uncommitted text with its cursor, in bytes.
struct TextComposing {
    std::string text;
    std::int32_t cursor = 0;
};

// The window gained or lost keyboard focus.
struct WindowFocusChanged {
    bool focused = false;
};

using Event =
    std::variant<PointerMoved, PointerPressed, PointerReleased, PointerLeft, WheelScrolled,
                 KeyPressed, KeyReleased, TextEntered, TextComposing, WindowFocusChanged>;

enum class EventFlow : std::uint8_t { Ignored, Consumed };

// What a widget may ask of the window loop while it handles an event. Implemented by the
// engine; widgets use it only during the call that received it.
class EventContext {
  public:
    virtual ~EventContext() = default;

    virtual void request_redraw() = 0;
    virtual void request_layout() = 0;
    virtual void request_focus(Widget& widget) = 0;
    virtual void set_pointer_capture(bool captured) = 0;
    virtual double scale() const = 0;
};

}  // namespace mirn::toolkit
