/*
 * Converts SDL input events into the toolkit's event variant. translate switches on the event type
 * and maps buttons and keys through small lookup helpers. Each pointer and key event gets a
 * modifier set, and pointer positions are divided by the zoom. Anything it does not recognise
 * yields nothing, including unlisted buttons and most window events. Pointer and wheel events take
 * SDL's current keyboard modifier state, while key events use the mask carried in the event
 * itself.
 */
#include "ui/loop/sdl_events.hpp"

#include <SDL.h>

namespace mirn::ui::loop {
namespace {

// Each flag is set when either the left or the right key of that kind is held, since the KMOD
// masks cover both sides.
mirn::toolkit::Modifiers modifiers_of(Uint16 mod) {
    return {.shift = (mod & KMOD_SHIFT) != 0,
            .control = (mod & KMOD_CTRL) != 0,
            .alt = (mod & KMOD_ALT) != 0,
            .super = (mod & KMOD_GUI) != 0};
}

// Read when the event is translated, not when it was made: mouse events carry no modifier mask of
// their own.
mirn::toolkit::Modifiers current_modifiers() { return modifiers_of(SDL_GetModState()); }

// Only the three main buttons map; any other, such as a side button, gives none, so translate
// drops its presses and releases.
std::optional<mirn::toolkit::PointerButton> button_of(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return mirn::toolkit::PointerButton::Primary;
        case SDL_BUTTON_MIDDLE:
            return mirn::toolkit::PointerButton::Middle;
        case SDL_BUTTON_RIGHT:
            return mirn::toolkit::PointerButton::Secondary;
        default:
            return std::nullopt;
    }
}

// Keypad Enter counts as Enter, like Return; any unlisted key becomes Other, while its raw keycode
// still travels beside it in the key events.
mirn::toolkit::Key key_of(SDL_Keycode code) {
    switch (code) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return mirn::toolkit::Key::Enter;
        case SDLK_ESCAPE:
            return mirn::toolkit::Key::Escape;
        case SDLK_TAB:
            return mirn::toolkit::Key::Tab;
        case SDLK_BACKSPACE:
            return mirn::toolkit::Key::Backspace;
        case SDLK_DELETE:
            return mirn::toolkit::Key::Delete;
        case SDLK_SPACE:
            return mirn::toolkit::Key::Space;
        case SDLK_LEFT:
            return mirn::toolkit::Key::Left;
        case SDLK_RIGHT:
            return mirn::toolkit::Key::Right;
        case SDLK_UP:
            return mirn::toolkit::Key::Up;
        case SDLK_DOWN:
            return mirn::toolkit::Key::Down;
        case SDLK_HOME:
            return mirn::toolkit::Key::Home;
        case SDLK_END:
            return mirn::toolkit::Key::End;
        case SDLK_PAGEUP:
            return mirn::toolkit::Key::PageUp;
        case SDLK_PAGEDOWN:
            return mirn::toolkit::Key::PageDown;
        default:
            return mirn::toolkit::Key::Other;
    }
}

// Printable ASCII keys carry the character they type; other text arrives as TextEntered.
char32_t character_of(SDL_Keycode code) {
    // SDL keycodes for printable ASCII equal the character, so 'a' (0x61) gives U+0061; Shift is
    // not applied, so Shift+a still gives 'a'.
    return code >= 0x20 && code < 0x7F ? static_cast<char32_t>(code) : 0;
}

}  // namespace

std::optional<mirn::toolkit::Event> translate(const SDL_Event& event, double zoom) {
    // At zoom 2, a click at (300, 100) in the window becomes (150, 50) in content units; zoom is
    // assumed nonzero.
    const auto at = [zoom](int x, int y) {
        return mirn::toolkit::Point{double(x) / zoom, double(y) / zoom};
    };
    switch (event.type) {
        case SDL_MOUSEMOTION:
            return mirn::toolkit::PointerMoved{at(event.motion.x, event.motion.y),
                                               current_modifiers()};
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const auto button = button_of(event.button.button);
            if (!button) return std::nullopt;
            const mirn::toolkit::Point where = at(event.button.x, event.button.y);
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                // clicks is SDL's count of quick successive clicks, for example 2 on a double
                // click.
                return mirn::toolkit::PointerPressed{where, *button, event.button.clicks,
                                                     current_modifiers()};
            }
            return mirn::toolkit::PointerReleased{where, *button, current_modifiers()};
        }
        case SDL_MOUSEWHEEL: {
            int x = 0;
            int y = 0;
            // The wheel event is placed at the pointer's position as SDL knows it now, read from
            // SDL_GetMouseState.
            SDL_GetMouseState(&x, &y);
            double dx = event.wheel.preciseX;
            double dy = event.wheel.preciseY;
            // A flipped (natural scrolling) wheel is negated on both axes, so the deltas always
            // follow SDL's normal direction.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                dx = -dx;
                dy = -dy;
            }
            return mirn::toolkit::WheelScrolled{at(x, y), dx, dy, current_modifiers()};
        }
        case SDL_KEYDOWN:
            return mirn::toolkit::KeyPressed{
                key_of(event.key.keysym.sym), character_of(event.key.keysym.sym),
                event.key.keysym.sym, modifiers_of(event.key.keysym.mod), event.key.repeat != 0};
        case SDL_KEYUP:
            return mirn::toolkit::KeyReleased{
                key_of(event.key.keysym.sym), character_of(event.key.keysym.sym),
                event.key.keysym.sym, modifiers_of(event.key.keysym.mod)};
        case SDL_TEXTINPUT:
            return mirn::toolkit::TextEntered{event.text.text};
        case SDL_TEXTEDITING:
            // start is the cursor's place within the text being composed.
            return mirn::toolkit::TextComposing{event.edit.text, event.edit.start};
        case SDL_WINDOWEVENT:
            // Only the pointer leaving and the keyboard focus changing become input; the event's
            // window id is not checked here.
            switch (event.window.event) {
                case SDL_WINDOWEVENT_LEAVE:
                    return mirn::toolkit::PointerLeft{};
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    return mirn::toolkit::WindowFocusChanged{true};
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    return mirn::toolkit::WindowFocusChanged{false};
                default:
                    return std::nullopt;
            }
        default:
            return std::nullopt;
    }
}

}  // namespace mirn::ui::loop
